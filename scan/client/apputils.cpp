/*
 * Maps resolutions to positions in a per-model table and back, and converts paper sizes given as
 * decimal text among millimetres, centimetres and inches. Parsing and printing use a C locale
 * object, so the decimal point is '.' whatever the process locale. Parsed values are clamped to
 * plus or minus 1e7 before any arithmetic.
 */
#include "apputils.h"

#include "ModelsCapability.h"

#include <QComboBox>
#include <QStringList>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

const std::vector<int> &standard_dpi()
{
    static const std::vector<int> table{75, 100, 150, 200, 300, 600, 1200};
    return table;
}

const std::vector<int> &special_dpi()
{
    static const std::vector<int> table{300, 600, 1200};
    return table;
}

const std::vector<int> &dpi_table(const QString &model)
{
    // An empty model always gets the standard table; a model that IsTamsuORTovrelPrinter accepts
    // gets the three-entry one.
    if (!model.isEmpty() && ModelsCapability::IsTamsuORTovrelPrinter(model))
        return special_dpi();
    return standard_dpi();
}

int fallback_index(const std::vector<int> &table)
{
    // In the standard table, position 3 is 200 dpi; the three-entry table falls back to position
    // 0, 300 dpi.
    return table.size() > 3 ? 3 : 0;
}

locale_t c_locale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// The stored sizes come from a file every user can write: keep whatever it
// holds far inside the int range and the result buffer.
constexpr double kLimit = 1.0e7;

double clamped(double value)
{
    // NaN becomes 0 so that the later int cast stays defined.
    if (std::isnan(value))
        return 0.0;
    if (value > kLimit)
        return kLimit;
    if (value < -kLimit)
        return -kLimit;
    return value;
}

// The leading decimal number of the text, as atof reads it in the C locale.
double read_number(const char *value)
{
    if (!value)
        return 0.0;
    // Parsing stops at the first character that cannot belong to a number: "21.5mm" reads 21.5,
    // and "abc" reads 0.
    return clamped(strtod_l(value, nullptr, c_locale()));
}

std::string print_decimals(double value, int decimals)
{
    char buffer[64] = {};
    // uselocale switches only this thread's locale and restores the previous one right away, so
    // the output uses '.' even under a comma locale.
    const locale_t previous = uselocale(c_locale());
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    uselocale(previous);
    return buffer;
}

// The input is clamped, so every product fits an int.
std::string print_truncated(double value)
{
    // The cast truncates toward zero: "2.99" cm times 10 is 29.9, printed as "29".
    return std::to_string(static_cast<int>(value));
}

} // namespace

void fill_combox(QComboBox *box, std::vector<std::string> items)
{
    box->clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        box->insertItem(static_cast<int>(i), QString::fromLocal8Bit(items[i].c_str()));
}

int _dpi_to_index(int dpi, const QString &model)
{
    const std::vector<int> &table = dpi_table(model);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == dpi)
            return static_cast<int>(i);
    }
    // A dpi missing from the table, such as 250, gives the fallback position rather than an error
    // value.
    return fallback_index(table);
}

int _dpi_from_index(int index, const QString &model)
{
    const std::vector<int> &table = dpi_table(model);
    // An out-of-range index such as -1 reads the fallback entry instead of reading outside the
    // table.
    if (index < 0 || index >= static_cast<int>(table.size()))
        index = fallback_index(table);
    return table[static_cast<std::size_t>(index)];
}

std::string _mm_to_cm(const char *value)
{
    return print_decimals(read_number(value) / 10.0, 2);
}

std::string _mm_to_inch(const char *value)
{
    // For example, "210" mm times 0.0393701 is 8.2677, printed as "8.268".
    return print_decimals(read_number(value) * 0.0393701, 3);
}

std::string _cm_to_mm(const char *value)
{
    return print_truncated(read_number(value) * 10.0);
}

std::string _cm_to_inch(const char *value)
{
    return print_decimals(read_number(value) * 0.3937008, 3);
}

std::string _inch_to_mm(const char *value)
{
    return print_truncated(read_number(value) * 25.4);
}

std::string _inch_to_cm(const char *value)
{
    return print_truncated(read_number(value) * 2.54);
}

std::string unit_convert(const char *value, vonu::vonu_paper_unit from, vonu::vonu_paper_unit to)
{
    const auto known = [](int unit) { return unit >= vonu::VONU_PAPER_MM && unit <= vonu::VONU_PAPER_INCH; };
    // This check comes before the equality test, so an unknown unit gives "" even when from equals
    // to.
    if (!known(from) || !known(to))
        return std::string();
    // The same unit returns the text as given, without parsing or clamping; null gives "".
    if (from == to)
        return value ? std::string(value) : std::string();
    switch (from) {
    case vonu::VONU_PAPER_MM:
        return to == vonu::VONU_PAPER_CM ? _mm_to_cm(value) : _mm_to_inch(value);
    case vonu::VONU_PAPER_CM:
        return to == vonu::VONU_PAPER_MM ? _cm_to_mm(value) : _cm_to_inch(value);
    case vonu::VONU_PAPER_INCH:
        return to == vonu::VONU_PAPER_MM ? _inch_to_mm(value) : _inch_to_cm(value);
    }
    return std::string();
}
