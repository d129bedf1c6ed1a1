<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>App</name>
    <message>
        <source>Vonu打印助手</source>
        <translation>Vonu printer assistant</translation>
    </message>
    <message>
        <source>已经处于运行中！</source>
        <translation>is already in operation!</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>数据格式错误或版本不匹配</source>
        <translation>Data format error or version mismatch</translation>
    </message>
    <message>
        <source>脱机</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>初始化</source>
        <translation>Initialization</translation>
    </message>
    <message>
        <source>忙碌</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>正在取消任务</source>
        <translation>Canceling task</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>正在打印</source>
        <translation>Printing</translation>
    </message>
    <message>
        <source>正在扫描</source>
        <translation>Scanning</translation>
    </message>
    <message>
        <source>正在复印</source>
        <translation>Copying</translation>
    </message>
    <message>
        <source>正在打印报告</source>
        <translation>Printing report</translation>
    </message>
    <message>
        <source>休眠</source>
        <translation>Sleep</translation>
    </message>
    <message>
        <source>清洁模式</source>
        <translation>Cleaning mode</translation>
    </message>
    <message>
        <source>校准模式</source>
        <translation>Calibration mode</translation>
    </message>
    <message>
        <source>打印机任务中</source>
        <translation>Job in progress</translation>
    </message>
    <message>
        <source>正在打印Debug报告</source>
        <translation>Printing debug report</translation>
    </message>
    <message>
        <source>错误状态未知</source>
        <translation>Unknown error status</translation>
    </message>
    <message>
        <source>定影器错误</source>
        <translation>Fixer error</translation>
    </message>
    <message>
        <source>激光损坏</source>
        <translation>Damaged laser</translation>
    </message>
    <message>
        <source>未检测到扫描仪</source>
        <translation>Scanner not detected</translation>
    </message>
    <message>
        <source>打印机故障</source>
        <translation>Printer fault</translation>
    </message>
    <message>
        <source>打印机温度较高</source>
        <translation>High printer temperature</translation>
    </message>
    <message>
        <source>前盖已打开</source>
        <translation>The front cover is open</translation>
    </message>
    <message>
        <source>插入了不支持的序列号的碳粉盒</source>
        <translation>A toner cartridge with an unsupported serial number is installed</translation>
    </message>
    <message>
        <source>打印机和碳粉盒不匹配</source>
        <translation>Printer and toner cartridge mismatch</translation>
    </message>
    <message>
        <source>碳粉盒无效</source>
        <translation>Invalid toner cartridge</translation>
    </message>
    <message>
        <source>碳粉盒错误</source>
        <translation>Cartridge error</translation>
    </message>
    <message>
        <source>碳粉不足</source>
        <translation>Toner level low</translation>
    </message>
    <message>
        <source>碳粉已用完，继续打印将影响质量</source>
        <translation>Out of toner. Printing will be of poor quality if continuing</translation>
    </message>
    <message>
        <source>碳粉已用完，请更换碳粉盒</source>
        <translation>Out of toner. Please change the toner cartridge</translation>
    </message>
    <message>
        <source>碳粉盒寿命将要耗尽</source>
        <translation>Toner cartridge is near the end of its life</translation>
    </message>
    <message>
        <source>碳粉盒寿命已耗尽</source>
        <translation>Toner cartridge has reached the end of its life</translation>
    </message>
    <message>
        <source>没有检测到碳粉盒</source>
        <translation>Toner cartridge not detected</translation>
    </message>
    <message>
        <source>废粉箱将满</source>
        <translation>Waste toner container will be full</translation>
    </message>
    <message>
        <source>废粉箱已满</source>
        <translation>Waste toner container is full</translation>
    </message>
    <message>
        <source>碳粉盒打印页数将达到极限</source>
        <translation>Toner cartridge will reach limit of printing pages</translation>
    </message>
    <message>
        <source>打印页数已达到极限</source>
        <translation>Reached limit of printing pages</translation>
    </message>
    <message>
        <source>本机将要超过设计寿命！</source>
        <translation>This printer is nearing the end of its designed service life!</translation>
    </message>
    <message>
        <source>本机已超过设计寿命！</source>
        <translation>This printer has run beyond its designed service life!</translation>
    </message>
    <message>
        <source>设备内存不足</source>
        <translation>Insufficient device memory</translation>
    </message>
    <message>
        <source>设备温度太高</source>
        <translation>Device temperature is too high</translation>
    </message>
    <message>
        <source>ADF卡纸</source>
        <translation>ADF paper jam</translation>
    </message>
    <message>
        <source>ADF中无纸</source>
        <translation>No paper in ADF</translation>
    </message>
    <message>
        <source>ADF抽纸失败</source>
        <translation>ADF paper feed failed</translation>
    </message>
    <message>
        <source>设置无效</source>
        <translation>Invalid setting</translation>
    </message>
    <message>
        <source>纸盘中无纸</source>
        <translation>No paper in paper tray</translation>
    </message>
    <message>
        <source>手动进纸器中无纸</source>
        <translation>No paper in manual paper feeder</translation>
    </message>
    <message>
        <source>手动进纸器异常</source>
        <translation>Abnormal manual paper feeder</translation>
    </message>
    <message>
        <source>纸张来源不匹配</source>
        <translation>Improper paper source</translation>
    </message>
    <message>
        <source>设备内卡纸</source>
        <translation>Paper jam in device</translation>
    </message>
    <message>
        <source>纸盒内卡纸</source>
        <translation>Paper jam in paper cartridge</translation>
    </message>
    <message>
        <source>设备后部卡纸</source>
        <translation>Paper jam from the rear</translation>
    </message>
    <message>
        <source>纸张尺寸不匹配</source>
        <translation>Paper size does not match</translation>
    </message>
    <message>
        <source>初始设置错误</source>
        <translation>Initial setting error</translation>
    </message>
    <message>
        <source>平板扫描出错</source>
        <translation>Flat-bed scanner error</translation>
    </message>
    <message>
        <source>ADF无纸</source>
        <translation>No paper in ADF</translation>
    </message>
    <message>
        <source>文件大小超过限制</source>
        <translation>File over-sized</translation>
    </message>
    <message>
        <source>IP设置错误</source>
        <translation>IP settings error</translation>
    </message>
    <message>
        <source>IP地址冲突</source>
        <translation>IP address conflict</translation>
    </message>
    <message>
        <source>身份识别失败</source>
        <translation>Identity verification failed</translation>
    </message>
    <message>
        <source>打印用户已失效</source>
        <translation>The printer user is no longer valid</translation>
    </message>
    <message>
        <source>系统错误 1302</source>
        <translation>System error 1302</translation>
    </message>
    <message>
        <source>系统错误 1303</source>
        <translation>System error 1303</translation>
    </message>
    <message>
        <source>违规外连安全防护已开启</source>
        <translation>Protection against unauthorized external connections is enabled</translation>
    </message>
    <message>
        <source>系统错误 1208</source>
        <translation>System error 1208</translation>
    </message>
    <message>
        <source>系统错误 1221</source>
        <translation>System error 1221</translation>
    </message>
    <message>
        <source>系统错误 1301</source>
        <translation>System error 1301</translation>
    </message>
    <message>
        <source>自动进稿器上盖未关闭</source>
        <translation>The ADF cover is not closed</translation>
    </message>
    <message>
        <source>请在自动送纸器放入待扫描纸张</source>
        <translation>Please place the to-be-scanned paper in the automatic paper feeder</translation>
    </message>
    <message>
        <source>放入纸张或重新放置纸张</source>
        <translation>Insert paper or reposition paper</translation>
    </message>
    <message>
        <source>故障#6143，重启或联系客服</source>
        <translation>Error#6143</translation>
    </message>
    <message>
        <source>故障#6144，重启或联系客服</source>
        <translation>Error#6144</translation>
    </message>
    <message>
        <source>故障#6139，重启或联系客服</source>
        <translation>Error#6139</translation>
    </message>
    <message>
        <source>故障#6140，重启或联系客服</source>
        <translation>Error#6140</translation>
    </message>
    <message>
        <source>故障#6141，重启或联系客服</source>
        <translation>Error#6141</translation>
    </message>
    <message>
        <source>故障#6121，请断电后擦拭光栅条</source>
        <translation>Error#6121</translation>
    </message>
    <message>
        <source>故障#6122，请断电重启</source>
        <translation>Error#6122</translation>
    </message>
    <message>
        <source>故障#7200，请断电重启</source>
        <translation>Error#7200</translation>
    </message>
    <message>
        <source>故障#7201，请断电重启</source>
        <translation>Error#7201</translation>
    </message>
    <message>
        <source>故障#7202，请断电重启</source>
        <translation>Error#7202</translation>
    </message>
    <message>
        <source>故障#7203，请断电重启</source>
        <translation>Error#7203</translation>
    </message>
    <message>
        <source>故障#7204，请断电重启</source>
        <translation>Error#7204</translation>
    </message>
    <message>
        <source>故障#5200，请断电重启</source>
        <translation>Error#5200</translation>
    </message>
    <message>
        <source>故障#5201，请断电重启</source>
        <translation>Error#5201</translation>
    </message>
    <message>
        <source>请在打印机端选择语言</source>
        <translation>Please select language on the printer side</translation>
    </message>
    <message>
        <source>请在打印机端完成校准</source>
        <translation>Please calibrate on the printer side</translation>
    </message>
    <message>
        <source>字车无法复位</source>
        <translation>The carriage cannot return to the home position</translation>
    </message>
    <message>
        <source>1131_设备内存不足</source>
        <translation>1131_Insufficient device memory</translation>
    </message>
    <message>
        <source>1304_U盘端口错误</source>
        <translation>1304_USB flash drive port error</translation>
    </message>
    <message>
        <source>1134_内存不足，扫描已取消，请重试！</source>
        <translation>1134_Insufficient memory. Scan canceled. Try again!</translation>
    </message>
    <message>
        <source>更新失败</source>
        <translation>Update failed</translation>
    </message>
    <message>
        <source>重启/联系客服</source>
        <translation>Restart/contact customer service</translation>
    </message>
</context>
<context>
    <name>VonuPrinterToolWidget</name>
    <message>
        <source>打印机名称</source>
        <translation>Printer name</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Connection type</translation>
    </message>
    <message>
        <source>剩余耗材量</source>
        <translation>Supplies Remaining</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>显示主界面</source>
        <translation>Main display interface</translation>
    </message>
    <message>
        <source>打印机更新助手</source>
        <translation>Printer update helper</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Intermediate</translation>
    </message>
    <message>
        <source>较低</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>低</source>
        <translation>Very low</translation>
    </message>
    <message>
        <source>空</source>
        <translation>Empty</translation>
    </message>
    <message>
        <source>有</source>
        <translation>Present</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
</context>
<context>
    <name>AppSetting</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Auto start</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Canncel</translation>
    </message>
</context>
<context>
    <name>TrdGetPrinterStatus</name>
    <message>
        <source>正在打印</source>
        <translation>Printing</translation>
    </message>
</context>
</TS>
