<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="zh_CN">
<context>
    <name>App</name>
    <message>
        <source>Vonu打印机升级助手</source>
        <translation>Помощник обновления принтера Vonu</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>选择您要升级的打印机：</source>
        <translation>Выберите принтер для обновления:</translation>
    </message>
    <message>
        <source>选择您要升级的固件：</source>
        <translation>Выберите прошивку для обновления:</translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation>Обновить список</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Просматривать</translation>
    </message>
    <message>
        <source>一键升级</source>
        <translation>Обновить прошивку</translation>
    </message>
    <message>
        <source>打印机名称</source>
        <translation>принтера</translation>
    </message>
    <message>
        <source>打印机型号</source>
        <translation>Модель</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>подключение</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Не подключено</translation>
    </message>
    <message>
        <source>请选择一个打印机进行操作！</source>
        <translation>Выберите принтер!</translation>
    </message>
    <message>
        <source>请检查文件路径！</source>
        <translation>Проверь путь к файлу!</translation>
    </message>
    <message>
        <source>不支持该打印机型号！</source>
        <translation>Эта модель принтера не поддерживается!</translation>
    </message>
    <message>
        <source>是否升级打印机 </source>
        <translation>Стоит ли обновить принтер </translation>
    </message>
    <message>
        <source> ？</source>
        <translation>?</translation>
    </message>
    <message>
        <source>读取升级文件失败，请检查文件状态！</source>
        <translation>Не удалось прочитать файл обновления, проверьте состояние файла!</translation>
    </message>
    <message>
        <source>操作成功，请等待打印机更新完成，更新过程中请勿断开电源。</source>
        <translation>Операция успешна, пожалуйста, дождитесь завершения обновления принтера, не отключайте питание во время обновления.</translation>
    </message>
    <message>
        <source>与打印机通信失败，请检查打印机状态并重新尝试更新！</source>
        <translation>Не удалось установить связь с принтером. Проверьте состояние принтера и повторите попытку!</translation>
    </message>
    <message>
        <source>连接打印机失败，请检查连接状态！</source>
        <translation>Не удалось подключиться к принтеру. Проверьте состояние соединения!</translation>
    </message>
    <message>
        <source>设备接口初始化失败！</source>
        <translation>Не удалось инициализировать интерфейс устройства!</translation>
    </message>
    <message>
        <source>未知错误！</source>
        <translation>Неизвестная ошибка!</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>Окей</translation>
    </message>
    <message>
        <source>取  消</source>
        <translation>Отменить</translation>
    </message>
</context>
</TS>
