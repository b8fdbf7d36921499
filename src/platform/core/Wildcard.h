#pragma once

#include <string_view>

namespace trovix {

/// True when a file name matches a wildcard pattern: '*' any run of characters,
/// '?' any one character, everything else compared without regard to case.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

/// Orders names without regard to case; names that fold alike go by bytes.
bool NameLess(std::string_view a, std::string_view b);

}  // namespace trovix
