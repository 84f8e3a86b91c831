/*
 * Turns one-byte country numbers into codes by plain position in a constant table. A number past
 * the end and a blank entry are treated alike, so callers test one optional and never receive an
 * empty code. The table holds views of string literals, which last for the whole run, so a
 * returned view can be kept without copying the text.
 */
#include "chessbase/convert/country_codes.h"

namespace tavrik::chessbase {

// The position of an entry is its number: 0 is the blank, 1 is AFG, 7 is ARG. Adding or removing
// an entry in the middle would renumber those after it, so entries must keep their places.
const std::array<std::string_view, 254> kCountryCodes = {
    "", "AFG", "ALB", "ALG", "AND", "ANG", "ANT", "ARG", "ARM", "AUS", "AUT", "AZE", "BAH",
    "BRN", "BAN", "BAR", "BLR", "BEL", "BIZ", "BER", "BOL", "BIH", "BOT", "BRA", "IVB", "BRU",
    "BUL", "BUR", "CAN", "CHI", "CHN", "COL", "CRC", "CRO", "CUB", "CYP", "CZE", "DEN", "DJI",
    "DOM", "ECU", "EGY", "ENG", "ESP", "EST", "ETH", "FRO", "FIJ", "FIN", "FRA", "MKD", "GAM",
    "GEO", "GER", "GHA", "GRE", "GUA", "GCI", "GUY", "HAI", "HON", "HKG", "HUN", "ISL", "IND",
    "INA", "IRI", "IRQ", "ISR", "IRL", "ITA", "CIV", "JAM", "JPN", "GCI", "JOR", "KAZ", "KEN",
    "KOR", "KGZ", "KUW", "LAT", "LIB", "LBA", "LIE", "LTU", "LUX", "MAC", "MAD", "MAS", "MLI",
    "MLT", "MTN", "MRI", "MEX", "MDA", "MON", "MGL", "MAR", "MOZ", "MYA", "NAM", "NEP", "NED",
    "AHO", "NZL", "NCA", "NGR", "NOR", "PAK", "PLE", "PAN", "PNG", "PAR", "PER", "PHI", "POL",
    "POR", "PUR", "QAT", "ROU", "RUS", "ESA", "SMR", "SCO", "SEN", "SEY", "SIN", "SVK", "SLO",
    "RSA", "SRI", "SUD", "SUR", "SWE", "SUI", "SYR", "TJK", "TAN", "THA", "TTO", "TUN", "TUR",
    "TKM", "UGA", "UKR", "UAE", "USA", "URU", "URS", "UZB", "VEN", "VIE", "ISV", "WLS", "YEM",
    "SCG", "ZAM", "ZIM", "ZAI", "DDR", "TCH", "CMR", "CHA", "CPV", "KIR", "COM", "CGO", "PRK",
    "LAO", "LES", "MAW", "MDV", "MHL", "OMA", "NRU", "MIC", "NIG", "KSA", "TOG", "TGA", "VAN",
    "VAT", "TUV", "SWZ", "SLE", "LCA", "PAP", "SVI", "SAM", "SKI", "SOL", "GE2", "ZAR", "RWA",
    "LBR", "NET", "TPE", "ASA", "AGG", "ARU", "BEN", "BHU", "BDI", "CAM", "CAY", "CAF", "GCI",
    "CIA", "COA", "COK", "GEQ", "ERI", "FGB", "FRG", "FRP", "GAB", "GGB", "GRN", "GRL", "FGA",
    "GUM", "GUI", "GBS", "IOM", "JMY", "MFR", "MYF", "MSG", "NCF", "NNN", "NNA", "NMI", "OTM",
    "PLW", "PIG", "RUF", "STP", "SOM", "SVN", "HGB", "PGB", "TKI", "TCI", "WFR", "NIR", "ISS",
    "GBR", "SAA", "MNE", "SRB", "CAT", "BAS", "KOS"
};

std::optional<std::string_view> country_code(uint8_t index) {
  // The size test comes first because 254 and 255 fit the parameter type but not the table.
  if (index >= kCountryCodes.size() || kCountryCodes[index].empty()) return std::nullopt;
  return kCountryCodes[index];
}

}  // namespace tavrik::chessbase
