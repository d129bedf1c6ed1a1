<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>AddFunctionDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>BgWidget</name>
    <message>
        <source>preview</source>
        <translation>Preview</translation>
    </message>
</context>
<context>
    <name>ImgDetailWidget</name>
    <message>
        <source>scanner</source>
        <translation>Scanner</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>scanner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>Config </source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Scan Source</source>
        <translation>Scan Source</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Storage Type</translation>
    </message>
    <message>
        <source>Scan Mode</source>
        <translation>Color Mode</translation>
    </message>
    <message>
        <source>Scan Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>File Compression Ratio</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>vonu scaner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>mulitColorOut</source>
        <translation>Multi-Stream Output</translation>
    </message>
    <message>
        <source>color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>osmira Scaner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Save Filename</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>Save Location</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default setting</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>parpersize</source>
        <translation>Scan Size</translation>
    </message>
    <message>
        <source>Width </source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>advance function</source>
        <translation>Advanced Features</translation>
    </message>
    <message>
        <source>use AutoRote</source>
        <translation>Enable Text Orientation Detection</translation>
    </message>
    <message>
        <source>use MedianBlur</source>
        <translation>Enable Noise Reduction</translation>
    </message>
    <message>
        <source>change bg color</source>
        <translation>Change Background Color</translation>
    </message>
    <message>
        <source>auto cut</source>
        <translation>Image Crop</translation>
    </message>
    <message>
        <source>autoDeskw</source>
        <translation>Auto Deskew</translation>
    </message>
    <message>
        <source>jiupian</source>
        <translation>Deskew</translation>
    </message>
    <message>
        <source>lightness</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>constract</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>gamma</source>
        <translation>Gamma Adjustment</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Save other</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>scan</source>
        <translation>New Scan</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR Text Extraction (Unavailable Below 150 dpi)</translation>
    </message>
    <message>
        <source>Change All Background Color To White</source>
        <translation>Batch Change Background Color</translation>
    </message>
    <message>
        <source>Auto Area Selection</source>
        <translation>Batch Crop</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Move Image Up</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Move Image Down</translation>
    </message>
    <message>
        <source>Turn Left</source>
        <translation>Rotate Image Left</translation>
    </message>
    <message>
        <source>Turn Right</source>
        <translation>Rotate Image Right</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete Current Image</translation>
    </message>
    <message>
        <source>view big Pic</source>
        <translation>View Full Size</translation>
    </message>
    <message>
        <source> pages</source>
        <translation>pages</translation>
    </message>
    <message>
        <source>,please do it again.</source>
        <translation>,please do it again.</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>confirm_operation</source>
        <translation>Continue?</translation>
    </message>
    <message>
        <source>connect was refused</source>
        <translation>Connection refused</translation>
    </message>
    <message>
        <source>continue scan</source>
        <translation>Continue scanning</translation>
    </message>
    <message>
        <source>dealing...</source>
        <translation>Processing...</translation>
    </message>
    <message>
        <source>Device busy</source>
        <translation>The device is busy.</translation>
    </message>
    <message>
        <source>Document feeder jammed</source>
        <translation>Paper jam in ADF</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>feeder is out</source>
        <translation>Feeder is out</translation>
    </message>
    <message>
        <source>Find Dev......</source>
        <translation>Searching for device...</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Has been scaned </source>
        <translation>Scanned</translation>
    </message>
    <message>
        <source>invalid policy name! Policy is already exists</source>
        <translation>Policy name already exists</translation>
    </message>
    <message>
        <source>invalid scanner</source>
        <translation>Invalid printer</translation>
    </message>
    <message>
        <source>no avilable scanner</source>
        <translation>No scanner added</translation>
    </message>
    <message>
        <source>not_item_selected</source>
        <translation>Nothing is selected.</translation>
    </message>
    <message>
        <source>Operation was cancelled</source>
        <translation>Operation canceled</translation>
    </message>
    <message>
        <source>page </source>
        <translation>Page </translation>
    </message>
    <message>
        <source>path cant reach</source>
        <translation>You do not have write permission for the image save location.</translation>
    </message>
    <message>
        <source>path cant reach,reset save path</source>
        <translation>You do not have write permission for the image save location. The default location will be used.</translation>
    </message>
    <message>
        <source>Nothing was saved: the save folder %1 cannot be used. It must be a folder of your own that you can write, and no other user may write to it or to any folder above it (such as /tmp). Please choose another folder.</source>
        <translation>Nothing was saved: the save folder %1 cannot be used. It must be a folder of your own that you can write, and no other user may write to it or to any folder above it (such as /tmp). Please choose another folder.</translation>
    </message>
    <message>
        <source>please try again later</source>
        <translation>No scanner has been added. Add a scanner and restart the scanning application.</translation>
    </message>
    <message>
        <source>The scanner driver %1 is not installed.</source>
        <translation>The scanner driver %1 is not installed.</translation>
    </message>
    <message>
        <source>The scanner driver %1 cannot be read.</source>
        <translation>The scanner driver %1 cannot be read.</translation>
    </message>
    <message>
        <source>The scanner driver %1 was not installed by the administrator.</source>
        <translation>The scanner driver %1 was not installed by the administrator.</translation>
    </message>
    <message>
        <source>The scanner driver %1 was not loaded: other users can change it.</source>
        <translation>The scanner driver %1 was not loaded: other users can change it.</translation>
    </message>
    <message>
        <source>The scanner driver %1 cannot be loaded.</source>
        <translation>The scanner driver %1 cannot be loaded.</translation>
    </message>
    <message>
        <source>The scanner driver %1 lacks functions this program needs.</source>
        <translation>The scanner driver %1 lacks functions this program needs.</translation>
    </message>
    <message>
        <source>The scanner driver %1 could not be started.</source>
        <translation>The scanner driver %1 could not be started.</translation>
    </message>
    <message>
        <source>No scanner is listed yet. Please wait until the scanners are listed, then press Scan again.</source>
        <translation>No scanner is listed yet. Please wait until the scanners are listed, then press Scan again.</translation>
    </message>
    <message>
        <source>policy name is empty!</source>
        <translation>Policy name cannot be empty!</translation>
    </message>
    <message>
        <source>sane_start err:Error during device I/O</source>
        <translation>Communication interrupted</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>save as</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>save before quit?</source>
        <translation>Save scanned images?</translation>
    </message>
    <message>
        <source>Save Finish</source>
        <translation>Save complete</translation>
    </message>
    <message>
        <source>save Finished</source>
        <translation>Save complete</translation>
    </message>
    <message>
        <source>save unFinished</source>
        <translation>Save incomplete</translation>
    </message>
    <message>
        <source>There is no page to save. Scan a page first.</source>
        <translation>There is no page to save. Scan a page first.</translation>
    </message>
    <message>
        <source>Scan finished,is continue scan?</source>
        <translation>Scan completed. Continue scanning?</translation>
    </message>
    <message>
        <source>Scan task is being canceled...</source>
        <translation>Canceling scan...</translation>
    </message>
    <message>
        <source>scanner list was changed could not find a scanner with name：</source>
        <translation>The scanner list has changed, and the printer cannot be found,</translation>
    </message>
    <message>
        <source>scanning...</source>
        <translation>Scanning....</translation>
    </message>
    <message>
        <source>select folder</source>
        <translation>Select a Save Location</translation>
    </message>
    <message>
        <source>Supports Scanpreview only in Flatbed mode</source>
        <translation>Preview is available only in Flatbed mode.</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>too long to save policy name,max lenght is 10</source>
        <translation>The policy name is too long. A maximum of 10 characters is supported.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>The folder %1 is not safe for scanned pages: it must belong to root and have the sticky bit (mode 1777). Please ask the administrator to fix it.</source>
        <translation>The folder %1 is not safe for scanned pages: it must belong to root and have the sticky bit (mode 1777). Please ask the administrator to fix it.</translation>
    </message>
    <message>
        <source>No folder for the scanned pages can be made in %1: %2</source>
        <translation>No folder for the scanned pages can be made in %1: %2</translation>
    </message>
    <message>
        <source>The scanned page could not be stored in %1. Free some disk space there or ask the administrator, then scan again.</source>
        <translation>The scanned page could not be stored in %1. Free some disk space there or ask the administrator, then scan again.</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>The file %1 is in the way and cannot be replaced. Please ask the administrator to remove it.</source>
        <translation>The file %1 is in the way and cannot be replaced. Please ask the administrator to remove it.</translation>
    </message>
    <message>
        <source>The file %1 of the user %2 is in the way of this scan and cannot be replaced. %2 removes it by starting the scanning application, or the administrator can remove it.</source>
        <translation>The file %1 of the user %2 is in the way of this scan and cannot be replaced. %2 removes it by starting the scanning application, or the administrator can remove it.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan. The administrator removes it by starting the scanning application as root.</source>
        <translation>The folder %1 of the user %2 is in the way of this scan. The administrator removes it by starting the scanning application as root.</translation>
    </message>
    <message>
        <source>Another file system is mounted at %1, in the way of this scan. The administrator unmounts it (umount %1); then the scan can start.</source>
        <translation>Another file system is mounted at %1, in the way of this scan. The administrator unmounts it (umount %1); then the scan can start.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: the file system of %3 is read-only. Once it is writable again, scan again.</source>
        <translation>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: the file system of %3 is read-only. Once it is writable again, scan again.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable flag. Clear it (chattr -i %3), then scan again.</source>
        <translation>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable flag. Clear it (chattr -i %3), then scan again.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the append-only flag. Clear it (chattr -a %3), then scan again.</source>
        <translation>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the append-only flag. Clear it (chattr -a %3), then scan again.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable and the append-only flag. Clear both (chattr -i -a %3), then scan again.</source>
        <translation>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable and the append-only flag. Clear both (chattr -i -a %3), then scan again.</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and could not be moved aside (%3). Please remove it by hand (rm -rf --one-file-system %1), then scan again.</source>
        <translation>The folder %1 of the user %2 is in the way of this scan and could not be moved aside (%3). Please remove it by hand (rm -rf --one-file-system %1), then scan again.</translation>
    </message>
    <message>
        <source>The file %1 has a second name (a hard link) and is in the way of this scan. The administrator removes it by starting the scanning application as root.</source>
        <translation>The file %1 has a second name (a hard link) and is in the way of this scan. The administrator removes it by starting the scanning application as root.</translation>
    </message>
    <message>
        <source>These files already exist and will be replaced:
%1
Replace them?</source>
        <translation>These files already exist and will be replaced:
%1
Replace them?</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be added: the scanner gave no usable page size.</source>
        <translation>%1 scanned page(s) could not be added: the scanner gave no usable page size.</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be added: the scanner&apos;s image data could not be read.</source>
        <translation>%1 scanned page(s) could not be added: the scanner&apos;s image data could not be read.</translation>
    </message>
    <message>
        <source>%1 scanned page(s) are incomplete: the scanner&apos;s image data ended early, so part of the page is missing.</source>
        <translation>%1 scanned page(s) are incomplete: the scanner&apos;s image data ended early, so part of the page is missing.</translation>
    </message>
    <message>
        <source>%1 scanned page(s) were cut short: the scanner&apos;s image data ended early. The page is kept, and its missing part is white.</source>
        <translation>%1 scanned page(s) were cut short: the scanner&apos;s image data ended early. The page is kept, and its missing part is white.</translation>
    </message>
    <message>
        <source>Text recognition failed.</source>
        <translation>Text recognition failed.</translation>
    </message>
    <message>
        <source>Text recognition needs the program %1, which is missing. Please install the scanning application again.</source>
        <translation>Text recognition needs the program %1, which is missing. Please install the scanning application again.</translation>
    </message>
    <message>
        <source>Text recognition needs the program %1, which is missing or does not run. Please install the Debian package %2.</source>
        <translation>Text recognition needs the program %1, which is missing or does not run. Please install the Debian package %2.</translation>
    </message>
    <message>
        <source>Text recognition needs the Simplified Chinese data of the program %1, which is not installed. Please install the Debian package %2.</source>
        <translation>Text recognition needs the Simplified Chinese data of the program %1, which is not installed. Please install the Debian package %2.</translation>
    </message>
    <message>
        <source>The file name rule may not be empty or hold &quot;/&quot; or &quot;..&quot;: nothing was saved.</source>
        <translation>The file name rule cannot be empty or contain &quot;/&quot; or &quot;..&quot;. Nothing was saved.</translation>
    </message>
    <message>
        <source>The scan settings file %1 could not be read, so the default settings are used. Its text was kept in %2.</source>
        <translation>The scan settings file %1 could not be read, so the default settings are used. Its text was kept in %2.</translation>
    </message>
    <message>
        <source>The scan settings file %1 could not be read, so the default settings are used. It is left as it is, and the settings will not be saved when the program closes.</source>
        <translation>The scan settings file %1 could not be read, so the default settings are used. It is left as it is, and the settings will not be saved when the program closes.</translation>
    </message>
    <message>
        <source>The scan settings file %1 has a second name (a hard link), so it is not read and the default settings are used. It is left as it is, and the settings will not be saved when the program closes. The administrator repairs it by starting the scanning application as root, or by installing again.</source>
        <translation>The scan settings file %1 has a second name (a hard link), so it is not read and the default settings are used. It is left as it is, and the settings will not be saved when the program closes. The administrator repairs it by starting the scanning application as root, or by installing again.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>add policy</source>
        <translation>Add Profile</translation>
    </message>
    <message>
        <source>ADF</source>
        <translation>Automatic paper feeder</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Flatbed</source>
        <translation>Flatbed</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>Last configuration (default)</source>
        <translation>Last used(Default)</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Picture</translation>
    </message>
</context>
<context>
    <name>StartupCheck</name>
    <message>
        <source>The scanning application is not installed: the folder %1 is missing. Please ask the administrator to install it.</source>
        <translation>The scanning application is not installed: the folder %1 is missing. Please ask the administrator to install it.</translation>
    </message>
    <message>
        <source>The folder %1 of the scanning application is missing. Please ask the administrator to install the application again.</source>
        <translation>The folder %1 of the scanning application is missing. Please ask the administrator to install the application again.</translation>
    </message>
    <message>
        <source>A program this user cannot name holds the lock on %1, perhaps another user's scanning application. Only one scanning application can run at a time on this computer.</source>
        <translation>A program this user cannot name holds the lock on %1, perhaps another user's scanning application. Only one scanning application can run at a time on this computer.</translation>
    </message>
    <message>
        <source>Another scanning application is already running on this computer: process %1 (%2) of the user %3 holds the lock on %4. Only one can run at a time.</source>
        <translation>Another scanning application is already running on this computer: process %1 (%2) of the user %3 holds the lock on %4. Only one can run at a time.</translation>
    </message>
    <message>
        <source>The program %2 (process %1) of the user %3 holds the lock on %4. It is not a scanning application, but while it holds the lock no scanning application can start. Please ask that user or the administrator to end it.</source>
        <translation>The program %2 (process %1) of the user %3 holds the lock on %4. It is not a scanning application, but while it holds the lock no scanning application can start. Please ask that user or the administrator to end it.</translation>
    </message>
    <message>
        <source>The program %2 (process %1) of the user %3 holds the lock on %4; whether it is a scanning application cannot be told. Only one scanning application can run at a time on this computer.</source>
        <translation>The program %2 (process %1) of the user %3 holds the lock on %4; whether it is a scanning application cannot be told. Only one scanning application can run at a time on this computer.</translation>
    </message>
    <message>
        <source>The shared file %1 cannot be opened (%2). Please ask the administrator to check it.</source>
        <translation>The shared file %1 cannot be opened (%2). Please ask the administrator to check it.</translation>
    </message>
    <message>
        <source>The shared file %1 cannot be opened: %2. The administrator repairs it by starting the scanning application as root, or by installing again.</source>
        <translation>The shared file %1 cannot be opened: %2. The administrator repairs it by starting the scanning application as root, or by installing again.</translation>
    </message>
    <message>
        <source>it is a folder of the user %1</source>
        <translation>it is a folder of the user %1</translation>
    </message>
    <message>
        <source>it is a file with a second name (a hard link)</source>
        <translation>it is a file with a second name (a hard link)</translation>
    </message>
    <message>
        <source>it is a link or a special file of the user %1</source>
        <translation>it is a link or a special file of the user %1</translation>
    </message>
</context>
</TS>
