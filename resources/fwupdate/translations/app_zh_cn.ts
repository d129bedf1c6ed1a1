<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>App</name>
    <message>
        <source>Vonu打印机升级助手</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>选择您要升级的打印机：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择您要升级的固件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浏览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一键升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机型号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择一个打印机进行操作！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请检查文件路径！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不支持该打印机型号！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否升级打印机 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> ？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取升级文件失败，请检查文件状态！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作成功，请等待打印机更新完成，更新过程中请勿断开电源。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>与打印机通信失败，请检查打印机状态并重新尝试更新！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接打印机失败，请检查连接状态！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备接口初始化失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未知错误！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确  定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取  消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
