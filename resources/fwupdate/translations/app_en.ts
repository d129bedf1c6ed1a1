<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>App</name>
    <message>
        <source>Vonu打印机升级助手</source>
        <translation>Vonu Printer update helper</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>选择您要升级的打印机：</source>
        <translation>Select the printer to be updated:</translation>
    </message>
    <message>
        <source>选择您要升级的固件：</source>
        <translation>Select the firmware to be updated:</translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>View</translation>
    </message>
    <message>
        <source>一键升级</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>打印机名称</source>
        <translation>Printer name</translation>
    </message>
    <message>
        <source>打印机型号</source>
        <translation>Printer model</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Connection type</translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation>Connection status</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>请选择一个打印机进行操作！</source>
        <translation>Please select a printer!</translation>
    </message>
    <message>
        <source>请检查文件路径！</source>
        <translation>Please check the file path!</translation>
    </message>
    <message>
        <source>不支持该打印机型号！</source>
        <translation>Cannot support this printer model!</translation>
    </message>
    <message>
        <source>是否升级打印机 </source>
        <translation>Upgrade the printer </translation>
    </message>
    <message>
        <source> ？</source>
        <translation>?</translation>
    </message>
    <message>
        <source>读取升级文件失败，请检查文件状态！</source>
        <translation>Failed to read the update file, please check the file status!</translation>
    </message>
    <message>
        <source>操作成功，请等待打印机更新完成，更新过程中请勿断开电源。</source>
        <translation>Operation successful, please wait for the printer to finish updating. Do not disconnect the power during the update.</translation>
    </message>
    <message>
        <source>与打印机通信失败，请检查打印机状态并重新尝试更新！</source>
        <translation>Failed to communicate with the printer. Please check the printer status and try the update again!</translation>
    </message>
    <message>
        <source>连接打印机失败，请检查连接状态！</source>
        <translation>Failed to connect the printer. Please check the connection status!</translation>
    </message>
    <message>
        <source>设备接口初始化失败！</source>
        <translation>Failed to initialize the device interface!</translation>
    </message>
    <message>
        <source>未知错误！</source>
        <translation>Unknown error!</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取  消</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
