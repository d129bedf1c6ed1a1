<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AddFunctionDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>BgWidget</name>
    <message>
        <source>preview</source>
        <translation>预览</translation>
    </message>
</context>
<context>
    <name>ImgDetailWidget</name>
    <message>
        <source>scanner</source>
        <translation>扫描仪</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>scanner</source>
        <translation>扫描仪</translation>
    </message>
    <message>
        <source>Config </source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Scan Source</source>
        <translation>纸张来源</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>存储类型</translation>
    </message>
    <message>
        <source>Scan Mode</source>
        <translation>颜色模式</translation>
    </message>
    <message>
        <source>Scan Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>文件压缩比</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>高级设置</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>vonu scaner</source>
        <translation>扫描仪</translation>
    </message>
    <message>
        <source>mulitColorOut</source>
        <translation>多流输出</translation>
    </message>
    <message>
        <source>color</source>
        <translation>彩色</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>osmira Scaner</source>
        <translation>扫描仪</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>保存文件名</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>保存位置</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认设置</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>parpersize</source>
        <translation>扫描大小</translation>
    </message>
    <message>
        <source>Width </source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>advance function</source>
        <translation>高级功能</translation>
    </message>
    <message>
        <source>use AutoRote</source>
        <translation>启用文本方向识别</translation>
    </message>
    <message>
        <source>use MedianBlur</source>
        <translation>启用噪点优化</translation>
    </message>
    <message>
        <source>change bg color</source>
        <translation>改变背景色</translation>
    </message>
    <message>
        <source>auto cut</source>
        <translation>图像裁剪</translation>
    </message>
    <message>
        <source>autoDeskw</source>
        <translation>自动纠偏</translation>
    </message>
    <message>
        <source>jiupian</source>
        <translation>纠偏</translation>
    </message>
    <message>
        <source>lightness</source>
        <translation>明亮度</translation>
    </message>
    <message>
        <source>constract</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>gamma</source>
        <translation>Gamma调整</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save other</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>scan</source>
        <translation>新增扫描</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>Ocr提取(dpi小于150时不可用)</translation>
    </message>
    <message>
        <source>Change All Background Color To White</source>
        <translation>批量修改背景色</translation>
    </message>
    <message>
        <source>Auto Area Selection</source>
        <translation>批量裁剪</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>图片上移</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>图片下移</translation>
    </message>
    <message>
        <source>Turn Left</source>
        <translation>向左旋转图片</translation>
    </message>
    <message>
        <source>Turn Right</source>
        <translation>向右旋转图片</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除当前图片</translation>
    </message>
    <message>
        <source>view big Pic</source>
        <translation>查看大图</translation>
    </message>
    <message>
        <source> pages</source>
        <translation>张</translation>
    </message>
    <message>
        <source>,please do it again.</source>
        <translation>』,请重试.</translation>
    </message>
    <message>
        <source>:</source>
        <translation>页:</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>confirm_operation</source>
        <translation>是否继续？</translation>
    </message>
    <message>
        <source>connect was refused</source>
        <translation>连接被拒绝</translation>
    </message>
    <message>
        <source>continue scan</source>
        <translation>继续扫描</translation>
    </message>
    <message>
        <source>dealing...</source>
        <translation>处理中...</translation>
    </message>
    <message>
        <source>Device busy</source>
        <translation>设备忙</translation>
    </message>
    <message>
        <source>Document feeder jammed</source>
        <translation>自动进纸器卡纸</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>feeder is out</source>
        <translation>adf无纸</translation>
    </message>
    <message>
        <source>Find Dev......</source>
        <translation>查找设备中...</translation>
    </message>
    <message>
        <source>finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Has been scaned </source>
        <translation>已扫描</translation>
    </message>
    <message>
        <source>invalid policy name! Policy is already exists</source>
        <translation>策略名已存在</translation>
    </message>
    <message>
        <source>invalid scanner</source>
        <translation>无效的打印机</translation>
    </message>
    <message>
        <source>no avilable scanner</source>
        <translation>扫描仪未添加</translation>
    </message>
    <message>
        <source>not_item_selected</source>
        <translation>没有东西被选中</translation>
    </message>
    <message>
        <source>Operation was cancelled</source>
        <translation>操作被取消</translation>
    </message>
    <message>
        <source>page </source>
        <translation>第</translation>
    </message>
    <message>
        <source>path cant reach</source>
        <translation>图片存储路径无写入权限</translation>
    </message>
    <message>
        <source>path cant reach,reset save path</source>
        <translation>图片存储路径无写入权限,设置为默认路径</translation>
    </message>
    <message>
        <source>Nothing was saved: the save folder %1 cannot be used. It must be a folder of your own that you can write, and no other user may write to it or to any folder above it (such as /tmp). Please choose another folder.</source>
        <translation>未保存任何内容：无法使用保存文件夹 %1。它必须是您自己的、您可以写入的文件夹，并且其他用户不能写入该文件夹或其上层的任何文件夹（例如 /tmp）。请选择其他文件夹。</translation>
    </message>
    <message>
        <source>please try again later</source>
        <translation>扫描仪未添加，请添加扫描仪后再次启动扫描应用</translation>
    </message>
    <message>
        <source>The scanner driver %1 is not installed.</source>
        <translation>扫描驱动 %1 未安装。</translation>
    </message>
    <message>
        <source>The scanner driver %1 cannot be read.</source>
        <translation>无法读取扫描驱动 %1。</translation>
    </message>
    <message>
        <source>The scanner driver %1 was not installed by the administrator.</source>
        <translation>扫描驱动 %1 不是由管理员安装的。</translation>
    </message>
    <message>
        <source>The scanner driver %1 was not loaded: other users can change it.</source>
        <translation>扫描驱动 %1 可被其他用户修改，未加载。</translation>
    </message>
    <message>
        <source>The scanner driver %1 cannot be loaded.</source>
        <translation>无法加载扫描驱动 %1。</translation>
    </message>
    <message>
        <source>The scanner driver %1 lacks functions this program needs.</source>
        <translation>扫描驱动 %1 缺少本程序所需的功能。</translation>
    </message>
    <message>
        <source>The scanner driver %1 could not be started.</source>
        <translation>无法启动扫描驱动 %1。</translation>
    </message>
    <message>
        <source>No scanner is listed yet. Please wait until the scanners are listed, then press Scan again.</source>
        <translation>尚未列出扫描仪。请等到扫描仪列出后再按“扫描”。</translation>
    </message>
    <message>
        <source>policy name is empty!</source>
        <translation>策略名为空!</translation>
    </message>
    <message>
        <source>sane_start err:Error during device I/O</source>
        <translation>通讯中断</translation>
    </message>
    <message>
        <source>save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>save as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>save before quit?</source>
        <translation>是否保存扫描</translation>
    </message>
    <message>
        <source>Save Finish</source>
        <translation>保存完成</translation>
    </message>
    <message>
        <source>save Finished</source>
        <translation>保存完成</translation>
    </message>
    <message>
        <source>save unFinished</source>
        <translation>保存未完成</translation>
    </message>
    <message>
        <source>There is no page to save. Scan a page first.</source>
        <translation>没有可保存的页面。请先扫描页面。</translation>
    </message>
    <message>
        <source>Scan finished,is continue scan?</source>
        <translation>已完成扫描,是否还要继续扫描？</translation>
    </message>
    <message>
        <source>Scan task is being canceled...</source>
        <translation>扫描任务取消中...</translation>
    </message>
    <message>
        <source>scanner list was changed could not find a scanner with name：</source>
        <translation>扫描仪列表改变，找不到打印机『</translation>
    </message>
    <message>
        <source>scanning...</source>
        <translation>扫描中...</translation>
    </message>
    <message>
        <source>select folder</source>
        <translation>选择保存路径</translation>
    </message>
    <message>
        <source>Supports Scanpreview only in Flatbed mode</source>
        <translation>只能在平板模式下显示预览</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>too long to save policy name,max lenght is 10</source>
        <translation>策略名过长，无法添加，最大支持10个字符</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>The folder %1 is not safe for scanned pages: it must belong to root and have the sticky bit (mode 1777). Please ask the administrator to fix it.</source>
        <translation>文件夹 %1 不能安全地存放扫描页面：它必须属于 root 并设置粘滞位（权限 1777）。请联系管理员修复。</translation>
    </message>
    <message>
        <source>No folder for the scanned pages can be made in %1: %2</source>
        <translation>无法在 %1 中创建存放扫描页面的文件夹：%2</translation>
    </message>
    <message>
        <source>The scanned page could not be stored in %1. Free some disk space there or ask the administrator, then scan again.</source>
        <translation>扫描的页面无法存放到 %1。请释放该处的磁盘空间或联系管理员，然后重新扫描。</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The file %1 is in the way and cannot be replaced. Please ask the administrator to remove it.</source>
        <translation>文件 %1 妨碍扫描且无法替换，请联系管理员将其删除。</translation>
    </message>
    <message>
        <source>The file %1 of the user %2 is in the way of this scan and cannot be replaced. %2 removes it by starting the scanning application, or the administrator can remove it.</source>
        <translation>文件 %1（属于用户 %2）妨碍本次扫描且无法替换。%2 启动扫描程序即可将其删除，管理员也可以删除它。</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan. The administrator removes it by starting the scanning application as root.</source>
        <translation>用户 %2 的文件夹 %1 妨碍本次扫描。管理员以 root 身份启动扫描程序即可将其删除。</translation>
    </message>
    <message>
        <source>Another file system is mounted at %1, in the way of this scan. The administrator unmounts it (umount %1); then the scan can start.</source>
        <translation>另一个文件系统挂载在 %1，妨碍本次扫描。管理员将其卸载（umount %1）后即可开始扫描。</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: the file system of %3 is read-only. Once it is writable again, scan again.</source>
        <translation>用户 %2 的文件夹 %1 妨碍本次扫描，且无法移开：%3 所在的文件系统是只读的。待其恢复可写后，请重新扫描。</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable flag. Clear it (chattr -i %3), then scan again.</source>
        <translation>用户 %2 的文件夹 %1 妨碍本次扫描，且无法移开：%3 设有不可更改（immutable）标志。请清除该标志（chattr -i %3），然后重新扫描。</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the append-only flag. Clear it (chattr -a %3), then scan again.</source>
        <translation>用户 %2 的文件夹 %1 妨碍本次扫描，且无法移开：%3 设有仅追加（append-only）标志。请清除该标志（chattr -a %3），然后重新扫描。</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and cannot be moved aside: %3 has the immutable and the append-only flag. Clear both (chattr -i -a %3), then scan again.</source>
        <translation>用户 %2 的文件夹 %1 妨碍本次扫描，且无法移开：%3 设有不可更改（immutable）和仅追加（append-only）标志。请清除这两个标志（chattr -i -a %3），然后重新扫描。</translation>
    </message>
    <message>
        <source>The folder %1 of the user %2 is in the way of this scan and could not be moved aside (%3). Please remove it by hand (rm -rf --one-file-system %1), then scan again.</source>
        <translation>用户 %2 的文件夹 %1 妨碍本次扫描，且无法移开（%3）。请手动删除它（rm -rf --one-file-system %1），然后重新扫描。</translation>
    </message>
    <message>
        <source>The file %1 has a second name (a hard link) and is in the way of this scan. The administrator removes it by starting the scanning application as root.</source>
        <translation>文件 %1 有第二个名称（硬链接），妨碍本次扫描。管理员以 root 身份启动扫描程序即可将其删除。</translation>
    </message>
    <message>
        <source>These files already exist and will be replaced:
%1
Replace them?</source>
        <translation>以下文件已存在，保存将替换它们：
%1
是否替换？</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be added: the scanner gave no usable page size.</source>
        <translation>有 %1 页扫描页面未能加入：扫描仪未给出可用的页面尺寸。</translation>
    </message>
    <message>
        <source>%1 scanned page(s) could not be added: the scanner&apos;s image data could not be read.</source>
        <translation>有 %1 页扫描页面未能加入：无法读取扫描仪发送的图像数据。</translation>
    </message>
    <message>
        <source>%1 scanned page(s) are incomplete: the scanner&apos;s image data ended early, so part of the page is missing.</source>
        <translation>有 %1 页扫描页面不完整：扫描仪发送的图像数据提前结束，页面缺少一部分。</translation>
    </message>
    <message>
        <source>%1 scanned page(s) were cut short: the scanner&apos;s image data ended early. The page is kept, and its missing part is white.</source>
        <translation>有 %1 页扫描页面被截断：扫描仪发送的图像数据提前结束。页面已保留，缺少的部分为白色。</translation>
    </message>
    <message>
        <source>Text recognition failed.</source>
        <translation>文字识别失败。</translation>
    </message>
    <message>
        <source>Text recognition needs the program %1, which is missing. Please install the scanning application again.</source>
        <translation>文字识别需要程序 %1，但该程序不存在。请重新安装扫描程序。</translation>
    </message>
    <message>
        <source>Text recognition needs the program %1, which is missing or does not run. Please install the Debian package %2.</source>
        <translation>文字识别需要程序 %1，但该程序不存在或无法运行。请安装 Debian 软件包 %2。</translation>
    </message>
    <message>
        <source>Text recognition needs the Simplified Chinese data of the program %1, which is not installed. Please install the Debian package %2.</source>
        <translation>文字识别需要程序 %1 的简体中文数据，但该数据未安装。请安装 Debian 软件包 %2。</translation>
    </message>
    <message>
        <source>The file name rule may not be empty or hold &quot;/&quot; or &quot;..&quot;: nothing was saved.</source>
        <translation>文件名规则不能为空，也不能包含「/」或「..」，未保存任何文件。</translation>
    </message>
    <message>
        <source>The scan settings file %1 could not be read, so the default settings are used. Its text was kept in %2.</source>
        <translation>无法读取扫描设置文件 %1，将使用默认设置。其原有内容已保存到 %2。</translation>
    </message>
    <message>
        <source>The scan settings file %1 could not be read, so the default settings are used. It is left as it is, and the settings will not be saved when the program closes.</source>
        <translation>无法读取扫描设置文件 %1，将使用默认设置。该文件保持不变，程序关闭时不会保存设置。</translation>
    </message>
    <message>
        <source>The scan settings file %1 has a second name (a hard link), so it is not read and the default settings are used. It is left as it is, and the settings will not be saved when the program closes. The administrator repairs it by starting the scanning application as root, or by installing again.</source>
        <translation>扫描设置文件 %1 有第二个名称（硬链接），因此不读取它，改用默认设置。该文件保持原样，程序关闭时不会保存设置。管理员以 root 身份启动扫描程序或重新安装即可修复。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>add policy</source>
        <translation>添加策略</translation>
    </message>
    <message>
        <source>ADF</source>
        <translation>自动进纸器</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动选择</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>彩色</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>文档</translation>
    </message>
    <message>
        <source>Flatbed</source>
        <translation>平板扫描</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Last configuration (default)</source>
        <translation>最后使用(默认)</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>照片</translation>
    </message>
</context>
<context>
    <name>StartupCheck</name>
    <message>
        <source>The scanning application is not installed: the folder %1 is missing. Please ask the administrator to install it.</source>
        <translation>扫描程序未安装：缺少文件夹 %1。请联系管理员安装。</translation>
    </message>
    <message>
        <source>The folder %1 of the scanning application is missing. Please ask the administrator to install the application again.</source>
        <translation>缺少扫描程序的文件夹 %1。请联系管理员重新安装该程序。</translation>
    </message>
    <message>
        <source>A program this user cannot name holds the lock on %1, perhaps another user's scanning application. Only one scanning application can run at a time on this computer.</source>
        <translation>一个当前用户无法识别的程序持有 %1 上的锁，可能是其他用户的扫描程序。本机同一时间只能运行一个扫描程序。</translation>
    </message>
    <message>
        <source>Another scanning application is already running on this computer: process %1 (%2) of the user %3 holds the lock on %4. Only one can run at a time.</source>
        <translation>本机已有一个扫描程序在运行：用户 %3 的进程 %1（%2）持有 %4 上的锁。同一时间只能运行一个。</translation>
    </message>
    <message>
        <source>The program %2 (process %1) of the user %3 holds the lock on %4. It is not a scanning application, but while it holds the lock no scanning application can start. Please ask that user or the administrator to end it.</source>
        <translation>用户 %3 的程序 %2（进程 %1）持有 %4 上的锁。它不是扫描程序，但在它持有该锁期间，任何扫描程序都无法启动。请联系该用户或管理员结束它。</translation>
    </message>
    <message>
        <source>The program %2 (process %1) of the user %3 holds the lock on %4; whether it is a scanning application cannot be told. Only one scanning application can run at a time on this computer.</source>
        <translation>用户 %3 的程序 %2（进程 %1）持有 %4 上的锁；无法判断它是否为扫描程序。本机同一时间只能运行一个扫描程序。</translation>
    </message>
    <message>
        <source>The shared file %1 cannot be opened (%2). Please ask the administrator to check it.</source>
        <translation>无法打开共享文件 %1（%2）。请联系管理员检查该文件。</translation>
    </message>
    <message>
        <source>The shared file %1 cannot be opened: %2. The administrator repairs it by starting the scanning application as root, or by installing again.</source>
        <translation>无法打开共享文件 %1：%2。管理员以 root 身份启动扫描程序或重新安装即可修复。</translation>
    </message>
    <message>
        <source>it is a folder of the user %1</source>
        <translation>它是用户 %1 的文件夹</translation>
    </message>
    <message>
        <source>it is a file with a second name (a hard link)</source>
        <translation>它是有第二个名称（硬链接）的文件</translation>
    </message>
    <message>
        <source>it is a link or a special file of the user %1</source>
        <translation>它是用户 %1 的链接或特殊文件</translation>
    </message>
</context>
</TS>
