// Names for files and folders on the PC made from Atari names, safe in any
// shell, file manager and file system: the rule the README describes.
#pragma once

#include <set>
#include <string>

namespace brenvik {

// The PC name of an Atari name field (8 name and 3 extension bytes, blank
// padded): bit 7 (inverse video) cleared, trailing blanks of both parts
// dropped, "NAME.EXT" (or "NAME" without extension). Every character but the
// letters, digits and _ - ! # $ % & ( ) @ ^ ~ + = becomes "_", so there is no
// "/", "\", control byte, blank, dot, wildcard or quote left of the Atari
// name. A name that would begin with "-" gets a leading "_", as does a name
// Windows keeps for a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with
// any extension); an empty name becomes "_".
std::string SafePcName(const std::string& raw_name);

// The names given in one folder: a name taken already (in any letter case,
// since PC file systems often fold it) is numbered "NAME_2.EXT", "NAME_3.EXT", ...
class FolderNames {
 public:
  // NAME, or its first free numbered form; taken from now on.
  std::string Claim(const std::string& name);

 private:
  std::set<std::string> taken_;  // upper-cased
};

}  // namespace brenvik
