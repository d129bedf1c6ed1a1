<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="zh_CN">
<context>
    <name>App</name>
    <message>
        <source>Vonu打印助手</source>
        <translation>Помощник печати Vonu</translation>
    </message>
    <message>
        <source>已经处于运行中！</source>
        <translation> уже запущен!</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>数据格式错误或版本不匹配</source>
        <translation>Ошибка формата данных или несовпадение версий</translation>
    </message>
    <message>
        <source>脱机</source>
        <translation>Не в сети</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Готов</translation>
    </message>
    <message>
        <source>初始化</source>
        <translation>Инициализация</translation>
    </message>
    <message>
        <source>忙碌</source>
        <translation>Занят</translation>
    </message>
    <message>
        <source>正在取消任务</source>
        <translation>Отмена задания</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>正在打印</source>
        <translation>Печать</translation>
    </message>
    <message>
        <source>正在扫描</source>
        <translation>Сканирование</translation>
    </message>
    <message>
        <source>正在复印</source>
        <translation>Копирование</translation>
    </message>
    <message>
        <source>正在打印报告</source>
        <translation>Печать отчёта</translation>
    </message>
    <message>
        <source>休眠</source>
        <translation>Спящий режим</translation>
    </message>
    <message>
        <source>清洁模式</source>
        <translation>Режим очистки</translation>
    </message>
    <message>
        <source>校准模式</source>
        <translation>Режим калибровки</translation>
    </message>
    <message>
        <source>打印机任务中</source>
        <translation>Выполняется задание</translation>
    </message>
    <message>
        <source>正在打印Debug报告</source>
        <translation>Печать отладочного отчёта</translation>
    </message>
    <message>
        <source>错误状态未知</source>
        <translation>Неизвестное состояние ошибки</translation>
    </message>
    <message>
        <source>定影器错误</source>
        <translation>Ошибка блока закрепления</translation>
    </message>
    <message>
        <source>激光损坏</source>
        <translation>Лазер повреждён</translation>
    </message>
    <message>
        <source>未检测到扫描仪</source>
        <translation>Сканер не обнаружен</translation>
    </message>
    <message>
        <source>打印机故障</source>
        <translation>Неисправность принтера</translation>
    </message>
    <message>
        <source>打印机温度较高</source>
        <translation>Высокая температура принтера</translation>
    </message>
    <message>
        <source>前盖已打开</source>
        <translation>Передняя крышка открыта</translation>
    </message>
    <message>
        <source>插入了不支持的序列号的碳粉盒</source>
        <translation>Установлен картридж с неподдерживаемым серийным номером</translation>
    </message>
    <message>
        <source>打印机和碳粉盒不匹配</source>
        <translation>Картридж не подходит к принтеру</translation>
    </message>
    <message>
        <source>碳粉盒无效</source>
        <translation>Недействительный картридж</translation>
    </message>
    <message>
        <source>碳粉盒错误</source>
        <translation>Ошибка картриджа</translation>
    </message>
    <message>
        <source>碳粉不足</source>
        <translation>Мало тонера</translation>
    </message>
    <message>
        <source>碳粉已用完，继续打印将影响质量</source>
        <translation>Тонер закончился. При продолжении печати качество ухудшится</translation>
    </message>
    <message>
        <source>碳粉已用完，请更换碳粉盒</source>
        <translation>Тонер закончился. Замените картридж</translation>
    </message>
    <message>
        <source>碳粉盒寿命将要耗尽</source>
        <translation>Ресурс картриджа скоро закончится</translation>
    </message>
    <message>
        <source>碳粉盒寿命已耗尽</source>
        <translation>Ресурс картриджа исчерпан</translation>
    </message>
    <message>
        <source>没有检测到碳粉盒</source>
        <translation>Картридж не обнаружен</translation>
    </message>
    <message>
        <source>废粉箱将满</source>
        <translation>Контейнер отработанного тонера почти заполнен</translation>
    </message>
    <message>
        <source>废粉箱已满</source>
        <translation>Контейнер отработанного тонера заполнен</translation>
    </message>
    <message>
        <source>碳粉盒打印页数将达到极限</source>
        <translation>Картридж скоро достигнет предела числа страниц</translation>
    </message>
    <message>
        <source>打印页数已达到极限</source>
        <translation>Достигнут предел числа страниц</translation>
    </message>
    <message>
        <source>本机将要超过设计寿命！</source>
        <translation>Принтер скоро выработает расчётный ресурс!</translation>
    </message>
    <message>
        <source>本机已超过设计寿命！</source>
        <translation>Принтер выработал расчётный ресурс!</translation>
    </message>
    <message>
        <source>设备内存不足</source>
        <translation>Недостаточно памяти устройства</translation>
    </message>
    <message>
        <source>设备温度太高</source>
        <translation>Слишком высокая температура устройства</translation>
    </message>
    <message>
        <source>ADF卡纸</source>
        <translation>Замятие бумаги в АПД</translation>
    </message>
    <message>
        <source>ADF中无纸</source>
        <translation>Нет бумаги в АПД</translation>
    </message>
    <message>
        <source>ADF抽纸失败</source>
        <translation>Сбой подачи бумаги из АПД</translation>
    </message>
    <message>
        <source>设置无效</source>
        <translation>Недопустимая настройка</translation>
    </message>
    <message>
        <source>纸盘中无纸</source>
        <translation>Нет бумаги в лотке</translation>
    </message>
    <message>
        <source>手动进纸器中无纸</source>
        <translation>Нет бумаги в лотке ручной подачи</translation>
    </message>
    <message>
        <source>手动进纸器异常</source>
        <translation>Неисправность лотка ручной подачи</translation>
    </message>
    <message>
        <source>纸张来源不匹配</source>
        <translation>Неверный источник бумаги</translation>
    </message>
    <message>
        <source>设备内卡纸</source>
        <translation>Замятие бумаги в устройстве</translation>
    </message>
    <message>
        <source>纸盒内卡纸</source>
        <translation>Замятие бумаги в лотке</translation>
    </message>
    <message>
        <source>设备后部卡纸</source>
        <translation>Замятие бумаги в задней части устройства</translation>
    </message>
    <message>
        <source>纸张尺寸不匹配</source>
        <translation>Размер бумаги не совпадает</translation>
    </message>
    <message>
        <source>初始设置错误</source>
        <translation>Ошибка начальной настройки</translation>
    </message>
    <message>
        <source>平板扫描出错</source>
        <translation>Ошибка планшетного сканера</translation>
    </message>
    <message>
        <source>ADF无纸</source>
        <translation>В АПД нет бумаги</translation>
    </message>
    <message>
        <source>文件大小超过限制</source>
        <translation>Размер файла превышает предел</translation>
    </message>
    <message>
        <source>IP设置错误</source>
        <translation>Ошибка настройки IP</translation>
    </message>
    <message>
        <source>IP地址冲突</source>
        <translation>Конфликт IP-адресов</translation>
    </message>
    <message>
        <source>身份识别失败</source>
        <translation>Ошибка проверки подлинности</translation>
    </message>
    <message>
        <source>打印用户已失效</source>
        <translation>Пользователь принтера больше не действителен</translation>
    </message>
    <message>
        <source>系统错误 1302</source>
        <translation>Системная ошибка 1302</translation>
    </message>
    <message>
        <source>系统错误 1303</source>
        <translation>Системная ошибка 1303</translation>
    </message>
    <message>
        <source>违规外连安全防护已开启</source>
        <translation>Включена защита от несанкционированных внешних подключений</translation>
    </message>
    <message>
        <source>系统错误 1208</source>
        <translation>Системная ошибка 1208</translation>
    </message>
    <message>
        <source>系统错误 1221</source>
        <translation>Системная ошибка 1221</translation>
    </message>
    <message>
        <source>系统错误 1301</source>
        <translation>Системная ошибка 1301</translation>
    </message>
    <message>
        <source>自动进稿器上盖未关闭</source>
        <translation>Крышка АПД не закрыта</translation>
    </message>
    <message>
        <source>请在自动送纸器放入待扫描纸张</source>
        <translation>Положите листы для сканирования в автоподатчик</translation>
    </message>
    <message>
        <source>放入纸张或重新放置纸张</source>
        <translation>Вставьте бумагу или положите её заново</translation>
    </message>
    <message>
        <source>故障#6143，重启或联系客服</source>
        <translation>Ошибка#6143</translation>
    </message>
    <message>
        <source>故障#6144，重启或联系客服</source>
        <translation>Ошибка#6144</translation>
    </message>
    <message>
        <source>故障#6139，重启或联系客服</source>
        <translation>Ошибка#6139</translation>
    </message>
    <message>
        <source>故障#6140，重启或联系客服</source>
        <translation>Ошибка#6140</translation>
    </message>
    <message>
        <source>故障#6141，重启或联系客服</source>
        <translation>Ошибка#6141</translation>
    </message>
    <message>
        <source>故障#6121，请断电后擦拭光栅条</source>
        <translation>Ошибка#6121</translation>
    </message>
    <message>
        <source>故障#6122，请断电重启</source>
        <translation>Ошибка#6122</translation>
    </message>
    <message>
        <source>故障#7200，请断电重启</source>
        <translation>Ошибка#7200</translation>
    </message>
    <message>
        <source>故障#7201，请断电重启</source>
        <translation>Ошибка#7201</translation>
    </message>
    <message>
        <source>故障#7202，请断电重启</source>
        <translation>Ошибка#7202</translation>
    </message>
    <message>
        <source>故障#7203，请断电重启</source>
        <translation>Ошибка#7203</translation>
    </message>
    <message>
        <source>故障#7204，请断电重启</source>
        <translation>Ошибка#7204</translation>
    </message>
    <message>
        <source>故障#5200，请断电重启</source>
        <translation>Ошибка#5200</translation>
    </message>
    <message>
        <source>故障#5201，请断电重启</source>
        <translation>Ошибка#5201</translation>
    </message>
    <message>
        <source>请在打印机端选择语言</source>
        <translation>Выберите язык на принтере</translation>
    </message>
    <message>
        <source>请在打印机端完成校准</source>
        <translation>Выполните калибровку на принтере</translation>
    </message>
    <message>
        <source>字车无法复位</source>
        <translation>Каретка не может вернуться в исходное положение</translation>
    </message>
    <message>
        <source>1131_设备内存不足</source>
        <translation>1131_Недостаточно памяти устройства</translation>
    </message>
    <message>
        <source>1304_U盘端口错误</source>
        <translation>1304_Ошибка порта USB-накопителя</translation>
    </message>
    <message>
        <source>1134_内存不足，扫描已取消，请重试！</source>
        <translation>1134_Недостаточно памяти. Сканирование отменено. Повторите попытку!</translation>
    </message>
    <message>
        <source>更新失败</source>
        <translation>Сбой обновления</translation>
    </message>
    <message>
        <source>重启/联系客服</source>
        <translation>Перезапустите/обратитесь в службу поддержки</translation>
    </message>
</context>
<context>
    <name>VonuPrinterToolWidget</name>
    <message>
        <source>打印机名称</source>
        <translation>Имя принтера</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Тип подключения</translation>
    </message>
    <message>
        <source>剩余耗材量</source>
        <translation>Остаток расходных материалов</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>显示主界面</source>
        <translation>Показать главное окно</translation>
    </message>
    <message>
        <source>打印机更新助手</source>
        <translation>Помощник обновления принтера</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>高</source>
        <translation>Высокий</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Средний</translation>
    </message>
    <message>
        <source>较低</source>
        <translation>Низкий</translation>
    </message>
    <message>
        <source>低</source>
        <translation>Очень низкий</translation>
    </message>
    <message>
        <source>空</source>
        <translation>Пусто</translation>
    </message>
    <message>
        <source>有</source>
        <translation>Есть</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Сеть</translation>
    </message>
</context>
<context>
    <name>AppSetting</name>
    <message>
        <source>设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Автозапуск при включении</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Окей</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отменить</translation>
    </message>
</context>
<context>
    <name>TrdGetPrinterStatus</name>
    <message>
        <source>正在打印</source>
        <translation>Печатается</translation>
    </message>
</context>
</TS>
