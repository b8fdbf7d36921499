#pragma once

namespace trovix {

/// The program's name, which also titles message boxes that have none of their own.
inline constexpr const char* ProgramName = "Trovix";

/// The program's version record; the third component is always shown as 0.
inline constexpr int VersionMajor = 1;
inline constexpr int VersionMinor = 1;
inline constexpr int VersionRevision = 45;

}  // namespace trovix
