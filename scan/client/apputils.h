#pragma once

#include "ImageFormats.h"

#include <QString>

#include <string>
#include <vector>

class QComboBox;

// Helpers the scan window uses between its controls and the profile: combo
// box filling, resolution positions, and paper sizes carried as decimal text
// (millimetres in the profile). Numbers are read and written in the C
// locale whatever the interface language; GUI thread only.

// Clears the box, then adds the items (local 8-bit text) in order.
void fill_combox(QComboBox *box, std::vector<std::string> items);

// Resolution position in the table of the selected scanner's family, and back.
int _dpi_to_index(int dpi);
int _dpi_from_index(int index);

// The same for a given model display name ("" for none).
int _dpi_to_index(int dpi, const QString &model);
int _dpi_from_index(int index, const QString &model);

std::string _mm_to_cm(const char *value);
std::string _mm_to_inch(const char *value);
std::string _cm_to_mm(const char *value);
std::string _cm_to_inch(const char *value);
std::string _inch_to_mm(const char *value);
std::string _inch_to_cm(const char *value);

// value converted from one paper unit into another; the text unchanged when
// both are the same, "" for a unit outside the three.
std::string unit_convert(const char *value, vonu::vonu_paper_unit from, vonu::vonu_paper_unit to);
