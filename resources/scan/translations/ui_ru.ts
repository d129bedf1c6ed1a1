<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>AddFunctionDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Обрезать</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
</context>
<context>
    <name>BgWidget</name>
    <message>
        <source>preview</source>
        <translation>Предварительный просмотр</translation>
    </message>
</context>
<context>
    <name>ImgDetailWidget</name>
    <message>
        <source>scanner</source>
        <translation>Сканер</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>scanner</source>
        <translation>Сканер</translation>
    </message>
    <message>
        <source>Config </source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Scan Source</source>
        <translation>Сканировать источник</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип хранилища</translation>
    </message>
    <message>
        <source>Scan Mode</source>
        <translation>Цветовой режим</translation>
    </message>
    <message>
        <source>Scan Resolution</source>
        <translation>разрешение</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Коэффициент сжатия файла</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>сканировать</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Расширенные настройки</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>vonu scaner</source>
        <translation>Сканер</translation>
    </message>
    <message>
        <source>mulitColorOut</source>
        <translation>Вывод в нескольких режимах</translation>
    </message>
    <message>
        <source>color</source>
        <translation>цветной</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>градация серого</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>черно-белый</translation>
    </message>
    <message>
        <source>osmira Scaner</source>
        <translation>Сканер</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Имя сохраняемого файла</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>Место сохранения</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Настройки по умолчанию</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>parpersize</source>
        <translation>Размер сканирования</translation>
    </message>
    <message>
        <source>Width </source>
        <translation>Ширина</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Высота</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Ед. измерения</translation>
    </message>
    <message>
        <source>advance function</source>
        <translation>Дополнительные функции</translation>
    </message>
    <message>
        <source>use AutoRote</source>
        <translation>Включить определение ориентации текста</translation>
    </message>
    <message>
        <source>use MedianBlur</source>
        <translation>Включить шумоподавление</translation>
    </message>
    <message>
        <source>change bg color</source>
        <translation>Изменить цвет фона</translation>
    </message>
    <message>
        <source>auto cut</source>
        <translation>Обрезка изображения</translation>
    </message>
    <message>
        <source>autoDeskw</source>
        <translation>Выравнивание</translation>
    </message>
    <message>
        <source>jiupian</source>
        <translation>Выравнивание</translation>
    </message>
    <message>
        <source>lightness</source>
        <translation>Яркость</translation>
    </message>
    <message>
        <source>constract</source>
        <translation>Контрастность</translation>
    </message>
    <message>
        <source>gamma</source>
        <translation>Коррекция гаммы</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Save other</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>scan</source>
        <translation>Новое сканирование</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>Распознавание текста OCR (недоступно ниже 150 dpi)</translation>
    </message>
    <message>
        <source>Change All Background Color To White</source>
        <translation>Пакетное изменение цвета фона</translation>
    </message>
    <message>
        <source>Auto Area Selection</source>
        <translation>Пакетная обрезка</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Переместить изображение вверх</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Переместить изображение вниз</translation>
    </message>
    <message>
        <source>Turn Left</source>
        <translation>Повернуть изображение влево</translation>
    </message>
    <message>
        <source>Turn Right</source>
        <translation>Повернуть изображение вправо</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить текущее изображение</translation>
    </message>
    <message>
        <source>view big Pic</source>
        <translation>Просмотреть в полном размере</translation>
    </message>
    <message>
        <source> pages</source>
        <translation>страниц</translation>
    </message>
    <message>
        <source>,please do it again.</source>
        <translation> ,Попробуй ещё раз.</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>confirm_operation</source>
        <translation>Продолжить?</translation>
    </message>
    <message>
        <source>connect was refused</source>
        <translation>В подключении отказано</translation>
    </message>
    <message>
        <source>continue scan</source>
        <translation>Продолжить сканирование</translation>
    </message>
    <message>
        <source>dealing...</source>
        <translation>Обработка...</translation>
    </message>
    <message>
        <source>Device busy</source>
        <translation>Устройство занято.</translation>
    </message>
    <message>
        <source>Document feeder jammed</source>
        <translation>Замятие бумаги в автоподатчике</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>feeder is out</source>
        <translation>Автоподатчик без бумаги</translation>
    </message>
    <message>
        <source>Find Dev......</source>
        <translation>Поиск устройства...</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>Выполнено</translation>
    </message>
    <message>
        <source>Has been scaned </source>
        <translation>Отсканировано</translation>
    </message>
    <message>
        <source>invalid policy name! Policy is already exists</source>
        <translation>Политика с таким названием уже существует</translation>
    </message>
    <message>
        <source>invalid scanner</source>
        <translation>Недопустимый принтер</translation>
    </message>
    <message>
        <source>no avilable scanner</source>
        <translation>Не добавлен ни один сканер</translation>
    </message>
    <message>
        <source>not_item_selected</source>
        <translation>Ничего не выбрано.</translation>
    </message>
    <message>
        <source>Operation was cancelled</source>
        <translation>Операция отменена</translation>
    </message>
    <message>
        <source>page </source>
        <translation>страница </translation>
    </message>
    <message>
        <source>path cant reach</source>
        <translation>У вас нет прав на запись в папку для сохранения изображений.</translation>
    </message>
    <message>
        <source>path cant reach,reset save path</source>
        <translation>У вас нет прав на запись в папку для сохранения изображений. Будет использовано расположение по умолчанию.</translation>
    </message>
    <message>
        <source>Nothing was saved: the save folder %1 cannot be used. It must be a folder of your own that you can write, and no other user may write to it or to any folder above it (such as /tmp). Please choose another folder.</source>
        <translation>Ничего не сохранено: папку сохранения %1 нельзя использовать. Это должна быть ваша собственная папка, доступная вам для записи, и никакой другой пользователь не должен иметь права записи в неё или в любую папку над ней (например, /tmp). Выберите другую папку.</translation>
    </message>
    <message>
        <source>please try again later</source>
        <translation>Сканеры не добавлены. Добавьте сканер и перезапустите приложение для сканирования.</translation>
    </message>
    <message>
        <source>The scanner driver %1 is not installed.</source>
        <translation>Драйвер сканера %1 не установлен.</translation>
    </message>
    <message>
        <source>The scanner driver %1 cannot be read.</source>
        <translation>Не удаётся прочитать драйвер сканера %1.</translation>
    </message>
    <message>
        <source>The scanner driver %1 was not installed by the administrator.</source>
        <translation>Драйвер сканера %1 установлен не администратором.</translation>
    </message>
    <message>
        <source>The scanner driver %1 was not loaded: other users can change it.</source>
        <translation>Драйвер сканера %1 не загружен: его могут изменить другие пользователи.</translation>
    </message>
    <message>
        <source>The scanner driver %1 cannot be loaded.</source>
        <translation>Не удаётся загрузить драйвер сканера %1.</translation>
    </message>
    <message>
        <source>The scanner driver %1 lacks functions this program needs.</source>
        <translation>В драйвере сканера %1 нет функций, нужных этой программе.</translation>
    </message>
    <message>
        <source>The scanner driver %1 could not be started.</source>
        <translation>Не удалось запустить драйвер сканера %1.</translation>
    </message>
    <message>
        <source>No scanner is listed yet. Please wait until the scanners are listed, then press Scan again.</source>
        <translation>Сканеры ещё не найдены. Дождитесь, пока появится список сканеров, и снова нажмите «сканировать».</translation>
    </message>
    <message>
        <source>policy name is empty!</source>
        <translation>Название политики не может быть пустым.</translation>
    </message>
    <message>
        <source>sane_start err:Error during device I/O</source>
        <translation>Связь прервана</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>save as</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>save before quit?</source>
        <translation>Сохранить отсканированные изображения?</translation>
    </message>
    <message>
        <source>Save Finish</source>
        <translation>Сохранение завершено</translation>
    </message>
    <message>
        <source>save Finished</source>
        <translation>Сохранение завершено</translation>
    </message>
    <message>
        <source>save unFinished</source>
        <translation>Сохранение выполнено не полностью</translation>
    </message>
    <message>
        <source>There is no page to save. Scan a page first.</source>
        <translation>Нет страниц для сохранения. Сначала отсканируйте страницу.</translation>
    </message>
    <message>
        <source>Scan finished,is continue scan?</source>
        <translation>Сканирование завершено. Продолжить сканирование?</translation>
    </message>
    <message>
        <source>Scan task is being canceled...</source>
        <translation>Отмена сканирования....</translation>
    </message>
    <message>
        <source>scanner list was changed could not find a scanner with name：</source>
        <translation>Список сканеров изменился, и принтер не найден. </translation>
    </message>
    <message>
        <source>scanning...</source>
        <translation>Сканирование...</translation>
    </message>
    <message>
        <source>select folder</source>
        <translation>Выберите место сохранения</translation>
    </message>
    <message>
        <source>Supports Scanpreview only in Flatbed mode</source>
        <translation>Предварительный просмотр доступен только в режиме &quot;Планшетный сканер&quot;.</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Уведомление</translation>
    </message>
    <message>
        <source>too long to save policy name,max lenght is 10</source>
        <translation>Название политики слишком длинное. Поддерживается не более 10 символов.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>The folder %1 is not safe for scanned pages: it must belong to root and have the sticky bit (mode 1777). Please ask the administrator to fix it.</source>
        <translation>Папка %1 небезопасна для отсканированных страниц: она должна принадлежать root и иметь бит sticky (режим 1777). Попросите администратора исправить это.</translation>
    </message>
    <message>
        <source>No folder for the scanned pages can be made in %1: %2</source>
        <translation>Не удалось создать папку для отсканированных страниц в %1: %2</translation>
    </message>
    <message>
        <source>The scanned page could not be stored in %1. Free some disk space there or ask the administrator, then scan again.</source>
        <translation>Не удалось сохранить отсканированную страницу в %1. Освободите место на диске или обратитесь к администратору, затем повторите сканирование.</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>The file %1 is in the way and cannot be replaced. Please ask the administrator to remove it.</source>
        <translation>Файл %1 мешает сканированию и не может быть заменён. Попросите администратора удалить его.</translation>
    </message>
    <message>
        <source>The file %1 of the user %2 is in the way of this scan and cannot be replaced. %2 removes it by starting the scanning application, or the administrator can remove it.</source>
        <translation>Файл %1 пользователя %2 мешает сканированию и не может быть заменён. %2 удалит его, запустив приложение сканирования; удалить его может и администратор.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan. The administrator removes it by starting the scanning application as root.</source>
        <translation>Папка %1 пользователя %2 мешает сканированию. Администратор удалит её, запустив приложение сканирования от имени root.</translation>
    </message>
    <message>
        <source>Another file system is mounted at %1, in the way of this scan. The administrator unmounts it (umount %1); then the scan can start.</source>
        <translation>В %1 смонтирована другая файловая система, и она мешает сканированию. Администратор отмонтирует её (umount %1), после чего сканирование можно начать.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: the file system of %3 is read-only. Once it is writable again, scan again.</source>
        <translation>Папка %1 пользователя %2 мешает сканированию, и её нельзя переместить: файловая система, где находится %3, доступна только для чтения. Когда она снова станет доступна для записи, повторите сканирование.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable flag. Clear it (chattr -i %3), then scan again.</source>
        <translation>Папка %1 пользователя %2 мешает сканированию, и её нельзя переместить: у %3 установлен флаг неизменяемости (immutable). Снимите его (chattr -i %3), затем повторите сканирование.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the append-only flag. Clear it (chattr -a %3), then scan again.</source>
        <translation>Папка %1 пользователя %2 мешает сканированию, и её нельзя переместить: у %3 установлен флаг «только добавление» (append-only). Снимите его (chattr -a %3), затем повторите сканирование.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable and the append-only flag. Clear both (chattr -i -a %3), then scan again.</source>
        <translation>Папка %1 пользователя %2 мешает сканированию, и её нельзя переместить: у %3 установлены флаги неизменяемости (immutable) и «только добавление» (append-only). Снимите оба (chattr -i -a %3), затем повторите сканирование.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and could not be moved aside (%3). Please remove it by hand (rm -rf --one-file-system %1), then scan again.</source>
        <translation>Папка %1 пользователя %2 мешает сканированию, и её не удалось переместить (%3). Удалите её вручную (rm -rf --one-file-system %1), затем повторите сканирование.</translation>
    </message>
    <message>
        <source>The file %1 has a second name (a hard link) and is in the way of this scan. The administrator removes it by starting the scanning application as root.</source>
        <translation>У файла %1 есть второе имя (жёсткая ссылка), и он мешает сканированию. Администратор удалит его, запустив приложение сканирования от имени root.</translation>
    </message>
    <message>
        <source>These files already exist and will be replaced:
%1
Replace them?</source>
        <translation>Следующие файлы уже существуют и будут заменены:
%1
Заменить их?</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be added: the scanner gave no usable page size.</source>
        <translation>Не удалось добавить отсканированные страницы (%1): сканер не сообщил пригодный размер страницы.</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be added: the scanner&apos;s image data could not be read.</source>
        <translation>Не удалось добавить отсканированные страницы (%1): не удаётся прочитать данные изображения от сканера.</translation>
    </message>
    <message>
        <source>%1 scanned page(s) are incomplete: the scanner&apos;s image data ended early, so part of the page is missing.</source>
        <translation>Отсканированные страницы неполные (%1): данные изображения от сканера оборвались, часть страницы отсутствует.</translation>
    </message>
    <message>
        <source>%1 scanned page(s) were cut short: the scanner&apos;s image data ended early. The page is kept, and its missing part is white.</source>
        <translation>Отсканированные страницы обрезаны (%1): данные изображения от сканера оборвались. Страницы оставлены, недостающая часть белая.</translation>
    </message>
    <message>
        <source>Text recognition failed.</source>
        <translation>Не удалось распознать текст.</translation>
    </message>
    <message>
        <source>Text recognition needs the program %1, which is missing. Please install the scanning application again.</source>
        <translation>Для распознавания текста нужна программа %1, но её нет. Установите приложение сканирования заново.</translation>
    </message>
    <message>
        <source>Text recognition needs the program %1, which is missing or does not run. Please install the Debian package %2.</source>
        <translation>Для распознавания текста нужна программа %1, но её нет или она не запускается. Установите пакет Debian %2.</translation>
    </message>
    <message>
        <source>Text recognition needs the Simplified Chinese data of the program %1, which is not installed. Please install the Debian package %2.</source>
        <translation>Для распознавания текста нужны данные упрощённого китайского языка для программы %1, но они не установлены. Установите пакет Debian %2.</translation>
    </message>
    <message>
        <source>The file name rule may not be empty or hold &quot;/&quot; or &quot;..&quot;: nothing was saved.</source>
        <translation>Правило имени файла не может быть пустым или содержать «/» или «..». Ничего не сохранено.</translation>
    </message>
    <message>
        <source>The scan settings file %1 could not be read, so the default settings are used. Its text was kept in %2.</source>
        <translation>Не удалось прочитать файл настроек сканирования %1, поэтому используются настройки по умолчанию. Его содержимое сохранено в %2.</translation>
    </message>
    <message>
        <source>The scan settings file %1 could not be read, so the default settings are used. It is left as it is, and the settings will not be saved when the program closes.</source>
        <translation>Не удалось прочитать файл настроек сканирования %1, поэтому используются настройки по умолчанию. Файл оставлен без изменений, и настройки не будут сохранены при закрытии программы.</translation>
    </message>
    <message>
        <source>The scan settings file %1 has a second name (a hard link), so it is not read and the default settings are used. It is left as it is, and the settings will not be saved when the program closes. The administrator repairs it by starting the scanning application as root, or by installing again.</source>
        <translation>У файла настроек сканирования %1 есть второе имя (жёсткая ссылка), поэтому он не читается и используются настройки по умолчанию. Файл оставлен без изменений, и настройки не будут сохранены при закрытии программы. Администратор исправит это, запустив приложение сканирования от имени root или установив его заново.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>add policy</source>
        <translation>Добавить профиль</translation>
    </message>
    <message>
        <source>ADF</source>
        <translation>Автоподатчик бумаги</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Автоподатчик</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>цветной</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Настройка</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>Документ</translation>
    </message>
    <message>
        <source>Flatbed</source>
        <translation>Планшетный сканер</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>градация серого</translation>
    </message>
    <message>
        <source>Last configuration (default)</source>
        <translation>Последний использованный (по умолчанию)</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>черно-белый</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>фотография</translation>
    </message>
</context>
<context>
    <name>StartupCheck</name>
    <message>
        <source>The scanning application is not installed: the folder %1 is missing. Please ask the administrator to install it.</source>
        <translation>Программа сканирования не установлена: отсутствует папка %1. Обратитесь к администратору для установки.</translation>
    </message>
    <message>
        <source>The folder %1 of the scanning application is missing. Please ask the administrator to install the application again.</source>
        <translation>Отсутствует папка %1 программы сканирования. Обратитесь к администратору для повторной установки программы.</translation>
    </message>
    <message>
        <source>A program this user cannot name holds the lock on %1, perhaps another user's scanning application. Only one scanning application can run at a time on this computer.</source>
        <translation>Блокировку %1 удерживает программа, которую этот пользователь не может определить, возможно, программа сканирования другого пользователя. На этом компьютере одновременно может работать только одна программа сканирования.</translation>
    </message>
    <message>
        <source>Another scanning application is already running on this computer: process %1 (%2) of the user %3 holds the lock on %4. Only one can run at a time.</source>
        <translation>На этом компьютере уже запущена другая программа сканирования: процесс %1 (%2) пользователя %3 удерживает блокировку %4. Одновременно может работать только одна.</translation>
    </message>
    <message>
        <source>The program %2 (process %1) of the user %3 holds the lock on %4. It is not a scanning application, but while it holds the lock no scanning application can start. Please ask that user or the administrator to end it.</source>
        <translation>Программа %2 (процесс %1) пользователя %3 удерживает блокировку %4. Это не программа сканирования, но пока она удерживает блокировку, ни одна программа сканирования не может запуститься. Попросите этого пользователя или администратора завершить её.</translation>
    </message>
    <message>
        <source>The program %2 (process %1) of the user %3 holds the lock on %4; whether it is a scanning application cannot be told. Only one scanning application can run at a time on this computer.</source>
        <translation>Программа %2 (процесс %1) пользователя %3 удерживает блокировку %4; определить, является ли она программой сканирования, невозможно. На этом компьютере одновременно может работать только одна программа сканирования.</translation>
    </message>
    <message>
        <source>The shared file %1 cannot be opened (%2). Please ask the administrator to check it.</source>
        <translation>Не удаётся открыть общий файл %1 (%2). Обратитесь к администратору для проверки.</translation>
    </message>
    <message>
        <source>The shared file %1 cannot be opened: %2. The administrator repairs it by starting the scanning application as root, or by installing again.</source>
        <translation>Не удаётся открыть общий файл %1: %2. Администратор исправит это, запустив приложение сканирования от имени root или установив его заново.</translation>
    </message>
    <message>
        <source>it is a folder of the user %1</source>
        <translation>это папка пользователя %1</translation>
    </message>
    <message>
        <source>it is a file with a second name (a hard link)</source>
        <translation>это файл со вторым именем (жёсткой ссылкой)</translation>
    </message>
    <message>
        <source>it is a link or a special file of the user %1</source>
        <translation>это ссылка или особый файл пользователя %1</translation>
    </message>
</context>
</TS>
