/*
 * Fills caller-owned arrays with printer texts, one row per code: column 0 holds the English text
 * and column 1 the source text, translated in context "App" at the moment of filling. The three
 * constant tables hold the raw strings; fillRow turns one entry into a row, and each Fill method
 * walks its table by index, so a row's position is its meaning. The status and error tables are
 * copied whole, while the shorter hint table has its tail rows cleared. Translations come from
 * whatever translator is installed when a Fill method runs, so filling again after a language
 * change picks up the new texts.
 */
#include "PrinterTextTables.h"

#include <QCoreApplication>

namespace {

// One table entry: two C strings with static storage, never owned or freed here.
struct Text
{
    // Shown as is and never translated. Several entries share the same English text, so rows must
    // be found by index, not by matching this column.
    const char *english;
    const char *source; // Chinese, translated in context "App"
};

// Indexed by printer status code and sized by kStatusRows, so a new status needs a row here and a
// matching rise in that count. QT_TRANSLATE_NOOP only marks each source for the translation tools
// and yields the literal itself, so the real lookup happens later in fillRow.
const Text kStatusTexts[PrinterTextTables::kStatusRows] = {
    {"Unknown", QT_TRANSLATE_NOOP("App", "未知")},
    {"Version mismatch", QT_TRANSLATE_NOOP("App", "数据格式错误或版本不匹配")},
    {"Off-line", QT_TRANSLATE_NOOP("App", "脱机")},
    {"Ready", QT_TRANSLATE_NOOP("App", "就绪")},
    {"Initialize", QT_TRANSLATE_NOOP("App", "初始化")},
    {"Busy", QT_TRANSLATE_NOOP("App", "忙碌")},
    {"Canceling job", QT_TRANSLATE_NOOP("App", "正在取消任务")},
    {"Error", QT_TRANSLATE_NOOP("App", "错误")},
    {"Printing", QT_TRANSLATE_NOOP("App", "正在打印")},
    {"Scanning", QT_TRANSLATE_NOOP("App", "正在扫描")},
    {"Copying", QT_TRANSLATE_NOOP("App", "正在复印")},
    {"Reporting", QT_TRANSLATE_NOOP("App", "正在打印报告")},
    {"Sleeping", QT_TRANSLATE_NOOP("App", "休眠")},
    {"Cleaning", QT_TRANSLATE_NOOP("App", "清洁模式")},
    {"Alignment", QT_TRANSLATE_NOOP("App", "校准模式")},
    {"ScanBack", QT_TRANSLATE_NOOP("App", "打印机任务中")},
    {"Debug", QT_TRANSLATE_NOOP("App", "正在打印Debug报告")},
};

// Indexed by error code and sized by kErrorRows. Some rows repeat an English text with different
// sources; the ink-empty rows, for example, differ only in the translated column, and "Printer
// breakdown" appears twice. Every row holds its code's position, so removing any row shifts all
// the codes after it.
const Text kErrorTexts[PrinterTextTables::kErrorRows] = {
    {"Unknown error status", QT_TRANSLATE_NOOP("App", "错误状态未知")},
    {"Fixer error", QT_TRANSLATE_NOOP("App", "定影器错误")},
    {"Laser damage", QT_TRANSLATE_NOOP("App", "激光损坏")},
    {"No scanner detected", QT_TRANSLATE_NOOP("App", "未检测到扫描仪")},
    {"Printer breakdown", QT_TRANSLATE_NOOP("App", "打印机故障")},
    {"High temperature printer", QT_TRANSLATE_NOOP("App", "打印机温度较高")},
    {"Front cover open", QT_TRANSLATE_NOOP("App", "前盖已打开")},
    {"Cartridge with an unsupported serial number inserted", QT_TRANSLATE_NOOP("App", "插入了不支持的序列号的碳粉盒")},
    {"Printer and cartridge do not match", QT_TRANSLATE_NOOP("App", "打印机和碳粉盒不匹配")},
    {"Toner cartridge is invalid", QT_TRANSLATE_NOOP("App", "碳粉盒无效")},
    {"Cartridge error", QT_TRANSLATE_NOOP("App", "碳粉盒错误")},
    {"Toner low", QT_TRANSLATE_NOOP("App", "碳粉不足")},
    {"Toner empty, low quality", QT_TRANSLATE_NOOP("App", "碳粉已用完，继续打印将影响质量")},
    {"Toner empty, replace cartridge", QT_TRANSLATE_NOOP("App", "碳粉已用完，请更换碳粉盒")},
    {"Toner is running out", QT_TRANSLATE_NOOP("App", "碳粉不足")},
    {"Cartridge will be full", QT_TRANSLATE_NOOP("App", "碳粉盒寿命将要耗尽")},
    {"Cartridge's life is full", QT_TRANSLATE_NOOP("App", "碳粉盒寿命已耗尽")},
    {"No toner cartridge is placed", QT_TRANSLATE_NOOP("App", "没有检测到碳粉盒")},
    {"The waste toner will be full", QT_TRANSLATE_NOOP("App", "废粉箱将满")},
    {"The waste toner full", QT_TRANSLATE_NOOP("App", "废粉箱已满")},
    {"Cartridge printing paper near the upper limit", QT_TRANSLATE_NOOP("App", "碳粉盒打印页数将达到极限")},
    {"Cartridge prints page limit reached", QT_TRANSLATE_NOOP("App", "打印页数已达到极限")},
    {"The printer will exceed the design life!", QT_TRANSLATE_NOOP("App", "本机将要超过设计寿命！")},
    {"The printer has exceeded the design life!", QT_TRANSLATE_NOOP("App", "本机已超过设计寿命！")},
    {"Printer memory overflow", QT_TRANSLATE_NOOP("App", "设备内存不足")},
    {"Cooling", QT_TRANSLATE_NOOP("App", "设备温度太高")},
    {"ADF paper jam", QT_TRANSLATE_NOOP("App", "ADF卡纸")},
    {"ADF no paper", QT_TRANSLATE_NOOP("App", "ADF中无纸")},
    {"ADF feed failed", QT_TRANSLATE_NOOP("App", "ADF抽纸失败")},
    {"Invalid setting error", QT_TRANSLATE_NOOP("App", "设置无效")},
    {"Paper tray is empty", QT_TRANSLATE_NOOP("App", "纸盘中无纸")},
    {"Manual feeder does not put paper", QT_TRANSLATE_NOOP("App", "手动进纸器中无纸")},
    {"Manual feeder stop", QT_TRANSLATE_NOOP("App", "手动进纸器异常")},
    {"Tray does not match", QT_TRANSLATE_NOOP("App", "纸张来源不匹配")},
    {"Paper jam inside", QT_TRANSLATE_NOOP("App", "设备内卡纸")},
    {"Paper jam in tray", QT_TRANSLATE_NOOP("App", "纸盒内卡纸")},
    {"Paper jam rear", QT_TRANSLATE_NOOP("App", "设备后部卡纸")},
    {"Paper size does not match", QT_TRANSLATE_NOOP("App", "纸张尺寸不匹配")},
    {"Initial setup error", QT_TRANSLATE_NOOP("App", "初始设置错误")},
    {"Tablet scan error", QT_TRANSLATE_NOOP("App", "平板扫描出错")},
    {"ADF scan without paper", QT_TRANSLATE_NOOP("App", "ADF无纸")},
    {"File size exceeds limit", QT_TRANSLATE_NOOP("App", "文件大小超过限制")},
    {"Printer breakdown", QT_TRANSLATE_NOOP("App", "打印机故障")},
    {"IP settings error", QT_TRANSLATE_NOOP("App", "IP设置错误")},
    {"IP conflict", QT_TRANSLATE_NOOP("App", "IP地址冲突")},
    {"Authentication failed", QT_TRANSLATE_NOOP("App", "身份识别失败")},
    {"Authentication Timeout", QT_TRANSLATE_NOOP("App", "打印用户已失效")},
    {"ADC fail", QT_TRANSLATE_NOOP("App", "系统错误 1302")},
    {"24Vmos breakdown", QT_TRANSLATE_NOOP("App", "系统错误 1303")},
    {"netsec on", QT_TRANSLATE_NOOP("App", "违规外连安全防护已开启")},
    {"Printing", QT_TRANSLATE_NOOP("App", "正在打印")},
    {"system fail", QT_TRANSLATE_NOOP("App", "系统错误 1208")},
    {"system fail 1221", QT_TRANSLATE_NOOP("App", "系统错误 1221")},
    {"system fail 1301", QT_TRANSLATE_NOOP("App", "系统错误 1301")},
    {"ADF top cover not closed", QT_TRANSLATE_NOOP("App", "自动进稿器上盖未关闭")},
    {"ADF Auto scan without paper", QT_TRANSLATE_NOOP("App", "请在自动送纸器放入待扫描纸张")},
    {"Paper is not placed correctly, please replay", QT_TRANSLATE_NOOP("App", "放入纸张或重新放置纸张")},
    {"Black Print Heads Do Not Match.", QT_TRANSLATE_NOOP("App", "黑色打印头不匹配，请重新安装打印头")},
    {"Color Print Heads Do Not Match.", QT_TRANSLATE_NOOP("App", "彩色打印头不匹配，请重新安装打印头")},
    {"Black print head not detected. Please install correctly.", QT_TRANSLATE_NOOP("App", "未检测到黑色打印头,请重新安装打印头")},
    {"Color print head not detected. Please install correctly.", QT_TRANSLATE_NOOP("App", "未检测到彩色打印头,请重新安装打印头")},
    {"MONO PH temp. too high", QT_TRANSLATE_NOOP("App", "黑色打印头识别异常，请重新安装打印头")},
    {"COLOR PH temp. too high", QT_TRANSLATE_NOOP("App", "彩色打印头识别异常，请重新安装打印头")},
    {"Black Ink is Empty,please operate in printer", QT_TRANSLATE_NOOP("App", "黑色墨水已用完，请及时更换墨水瓶")},
    {"Color Ink is Empty,please operate in printer.", QT_TRANSLATE_NOOP("App", "青色墨水空，请及时更换墨水瓶")},
    {"Color Ink is Empty,please operate in printer.", QT_TRANSLATE_NOOP("App", "品红色墨水空，请及时更换墨水瓶")},
    {"Color Ink is Empty,please operate in printer.", QT_TRANSLATE_NOOP("App", "黄色墨水空，请及时更换墨水瓶")},
    {"Black Ink is Empty,please operate in printer", QT_TRANSLATE_NOOP("App", "黑色墨水已用完，请及时更换墨水盒")},
    {"Color Ink is Empty,please operate in printer.", QT_TRANSLATE_NOOP("App", "青色墨水空，请及时更换墨水盒")},
    {"Color Ink is Empty,please operate in printer.", QT_TRANSLATE_NOOP("App", "品红色墨水空，请及时更换墨水盒")},
    {"Color Ink is Empty,please operate in printer.", QT_TRANSLATE_NOOP("App", "黄色墨水空，请及时更换墨水盒")},
    {"Color Ink Level is Low.", QT_TRANSLATE_NOOP("App", "彩色墨水空，请及时购买墨水盒")},
    {"Mono Ink Level is Low.", QT_TRANSLATE_NOOP("App", "黑色墨水空，请及时购买墨水盒")},
    {"Black Print Head Is Damaged.", QT_TRANSLATE_NOOP("App", "故障#6143，重启或联系客服")},
    {"Color Print Head Is Damaged.", QT_TRANSLATE_NOOP("App", "故障#6144，重启或联系客服")},
    {"Printhead circuit error.", QT_TRANSLATE_NOOP("App", "故障#6139，重启或联系客服")},
    {"Printhead circuit error.", QT_TRANSLATE_NOOP("App", "故障#6140，重启或联系客服")},
    {"Printhead circuit error.", QT_TRANSLATE_NOOP("App", "故障#6141，重启或联系客服")},
    {"Grating strip.", QT_TRANSLATE_NOOP("App", "故障#6121，请断电后擦拭光栅条")},
    {"Please power off and restart, contact customer service", QT_TRANSLATE_NOOP("App", "故障#6122，请断电重启")},
    {"scaning error.", QT_TRANSLATE_NOOP("App", "故障#7200，请断电重启")},
    {"scaning error.", QT_TRANSLATE_NOOP("App", "故障#7201，请断电重启")},
    {"scaning error.", QT_TRANSLATE_NOOP("App", "故障#7202，请断电重启")},
    {"scaning error.", QT_TRANSLATE_NOOP("App", "故障#7203，请断电重启")},
    {"scaning error.", QT_TRANSLATE_NOOP("App", "故障#7204，请断电重启")},
    {"WIFI error.", QT_TRANSLATE_NOOP("App", "故障#5200，请断电重启")},
    {"NET error.", QT_TRANSLATE_NOOP("App", "故障#5201，请断电重启")},
    {"Mono Ink not install.", QT_TRANSLATE_NOOP("App", "黑色墨盒未安装")},
    {"Color Ink not install.", QT_TRANSLATE_NOOP("App", "彩色墨盒未安装")},
    {"Mono Ink not match.", QT_TRANSLATE_NOOP("App", "黑色墨盒不匹配，请更换墨盒")},
    {"Color Ink not match.", QT_TRANSLATE_NOOP("App", "彩色墨盒不匹配，请更换墨盒")},
    {"Please select the language on the printer.", QT_TRANSLATE_NOOP("App", "请在打印机端选择语言")},
    {"Please complete the calibration on the printer.", QT_TRANSLATE_NOOP("App", "请在打印机端完成校准")},
    {"The typing carriage cannot reset.", QT_TRANSLATE_NOOP("App", "字车无法复位")},
    {"Printer memory overflow.", QT_TRANSLATE_NOOP("App", "1131_设备内存不足")},
    {"USB prot error.", QT_TRANSLATE_NOOP("App", "1304_U盘端口错误")},
    {"Printer memory overflow.", QT_TRANSLATE_NOOP("App", "1134_内存不足，扫描已取消，请重试！")},
    {"Update Failed.", QT_TRANSLATE_NOOP("App", "更新失败")},
    {"CUPS_RASTER_PRINT", QT_TRANSLATE_NOOP("App", "9200 CUPS_RASTER_PRINT")},
    {"URF_RASTER_PRINT", QT_TRANSLATE_NOOP("App", "9201 URF_RASTER_PRINT")},
};

// Rows 0 to 56; the rest have no remedy.
const Text kHintTexts[] = {
    {"", ""},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Stop Printing/Shut Down Waiting for Cooling/Contacting service", QT_TRANSLATE_NOOP("App", "停止打印/关机等待冷却/联系客服")},
    {"Close the front cover", QT_TRANSLATE_NOOP("App", "关闭前盖板")},
    {"Please check the toner cartridge", QT_TRANSLATE_NOOP("App", "请检查碳粉盒")},
    {"Please check the toner cartridge", QT_TRANSLATE_NOOP("App", "请检查碳粉盒")},
    {"Please check the toner cartridge", QT_TRANSLATE_NOOP("App", "请检查碳粉盒")},
    {"Please check the toner cartridge", QT_TRANSLATE_NOOP("App", "请检查碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"Replace the toner cartridge", QT_TRANSLATE_NOOP("App", "请更换碳粉盒")},
    {"", ""},
    {"Contact service", QT_TRANSLATE_NOOP("App", "联系客服")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Waiting for cooling", QT_TRANSLATE_NOOP("App", "请等待冷却")},
    {"Please pull out the paper", QT_TRANSLATE_NOOP("App", "请拉出纸张")},
    {"Please insert the paper", QT_TRANSLATE_NOOP("App", "请插入文稿")},
    {"Check ADF", QT_TRANSLATE_NOOP("App", "检查ADF")},
    {"Re-setting", QT_TRANSLATE_NOOP("App", "重新进行设置")},
    {"Please insert the paper", QT_TRANSLATE_NOOP("App", "请插入文稿")},
    {"Check the manual feeder", QT_TRANSLATE_NOOP("App", "请检查手动进纸器")},
    {"Please send paper from manual feeder", QT_TRANSLATE_NOOP("App", "请从手动进纸器送纸")},
    {"Insert tray", QT_TRANSLATE_NOOP("App", "插入纸盘")},
    {"Pull out the paper", QT_TRANSLATE_NOOP("App", "请拉出纸张")},
    {"Pull out the paper", QT_TRANSLATE_NOOP("App", "请拉出纸张")},
    {"Pull out the paper", QT_TRANSLATE_NOOP("App", "请拉出纸张")},
    {"Please check the paper setting and actual paper size", QT_TRANSLATE_NOOP("App", "请检查纸张设置和实际纸张尺寸")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Check the ADF paper placement", QT_TRANSLATE_NOOP("App", "检查ADF纸张放入位置")},
    {"Reset the paper size", QT_TRANSLATE_NOOP("App", "重新设置纸张大小")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Reset IP", QT_TRANSLATE_NOOP("App", "重新设置IP")},
    {"Reset IP", QT_TRANSLATE_NOOP("App", "重新设置IP")},
    {"Check user info", QT_TRANSLATE_NOOP("App", "检查用户信息，并重新登录")},
    {"Log in again", QT_TRANSLATE_NOOP("App", "请重新登录")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Restart/contact service", QT_TRANSLATE_NOOP("App", "重启/联系客服")},
    {"Ethnet disabled", QT_TRANSLATE_NOOP("App", "网络功能已禁用")},
    {"Printing", QT_TRANSLATE_NOOP("App", "按照步骤翻页后放回进纸盒，按OK键继续打印")},
    {"system fail", QT_TRANSLATE_NOOP("App", "请重启打印机")},
    {"system fail 1221", QT_TRANSLATE_NOOP("App", "请重启打印机")},
    {"system fail 1301", QT_TRANSLATE_NOOP("App", "请重启打印机")},
    {"ADF top cover not closed", QT_TRANSLATE_NOOP("App", "请关闭上盖")},
    {"ADF Auto scan without paper", QT_TRANSLATE_NOOP("App", "放入纸张，按启动键继续")},
    {"Paper is not placed correctly, please replay", QT_TRANSLATE_NOOP("App", "放入纸张或重新放置纸张")},
};

// Counts the hint rows: 57 here, rows 0 to 56. Hint row i is the remedy for error row i, so row 6
// pairs with the front-cover error and row 25 with cooling. Blank rows, such as 0 and 22, give no
// remedy for that error.
constexpr int kHintRows = sizeof(kHintTexts) / sizeof(kHintTexts[0]);
// Guards FillHintTable, which reads kHintTexts only below kHintRows but writes every error row. A
// hint table longer than the error table fails to build, instead of holding rows that no error
// code reaches.
static_assert(kHintRows <= PrinterTextTables::kErrorRows, "hint rows");

// Writes one row from an entry; row points at the two QStrings of one row in a caller's table.
void fillRow(QString row[2], const Text &text)
{
    // fromUtf8 keeps any non-ASCII byte in an English text intact.
    row[0] = QString::fromUtf8(text.english);
    // A source that starts with the terminating null, as in the blank hint rows, gives an empty
    // column 1 without a translate call. Any other source goes through translate, which returns
    // the source itself when no translation is loaded.
    row[1] = *text.source ? QCoreApplication::translate("App", text.source) : QString();
}

} // namespace

// Overwrites all kStatusRows rows of table, so the caller's array must have at least that many
// rows of two columns.
void PrinterTextTables::FillStatusTable(QString table[kStatusRows][2])
{
    // Row i always comes from kStatusTexts[i], with no row skipped.
    for (int i = 0; i < kStatusRows; ++i)
        fillRow(table[i], kStatusTexts[i]);
}

// Overwrites all kErrorRows rows of table, in the same way as the status table.
void PrinterTextTables::FillErrorTable(QString table[kErrorRows][2])
{
    for (int i = 0; i < kErrorRows; ++i)
        fillRow(table[i], kErrorTexts[i]);
}

// Fills every error row, so the hint table lines up one to one with the error table: rows below
// kHintRows get their remedy and the rest are cleared. Clearing matters when a table is filled
// again, since an untouched row would keep an earlier text.
void PrinterTextTables::FillHintTable(QString table[kErrorRows][2])
{
    for (int i = 0; i < kErrorRows; ++i) {
        // With 57 hint rows, index 56 is still filled and index 57 onward is cleared.
        if (i < kHintRows) {
            fillRow(table[i], kHintTexts[i]);
        } else {
            // Both columns are cleared, so a code past the hint rows finds two empty strings, the
            // same as a blank hint row.
            table[i][0].clear();
            table[i][1].clear();
        }
    }
}
