// Moved to output/line_output.h; kept while branches that include it land.
#pragma once

#include "output/line_output.h"
