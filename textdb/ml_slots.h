// The slot table: every slot of the text database the setup program reads, with the name the
// authoring tool's project files use for it, what kind of value it holds, where it shows and
// which font draws it. The tool's checks, its project files and the slot reference
// (docs/slots.md) all come from this one table.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class ML_SlotType {
  Text,     // shown or written as it stands
  Number,   // decimal digits (ML_GetNumber)
  Date,     // a.b.c: years since 2000, month 1-12, day 1-31 (the version record packs it)
  File,     // a file name, backslash-separated
  Folder,   // a folder name, backslash-separated
  Address,  // a web address or a document to open
};

// The font a shown text is drawn with: the language's .fnt, its .mfnt (or tahoma15.fnt when the
// language has none), or none (names, numbers, texts only the system shows).
enum class ML_SlotFont { None, Body, Menu };

// Where the file or folder a slot names lies.
enum class ML_SlotPlace {
  None,
  Setup,      // inside setup.cbf
  Medium,     // beside setup.cbf on the medium
  Installed,  // in the installation directory (the disks carry it)
};

struct ML_SlotInfo {
  unsigned first;  // the slot number
  unsigned last;   // = first, or the last number of a numbered run (the disk prompts)
  const char* name;
  ML_SlotType type;
  ML_SlotFont font;
  ML_SlotPlace place;
  bool required;      // read without a default of its own: unset, it shows the fallback text
  bool nameRule;      // becomes a file or link name: it passes the rule of names from a medium
  const char* folder;  // where the authoring tool stores a file it is given for this slot
  const char* use;     // the page or feature
  const char* meaning;
};

// The slots in ascending order.
std::span<const ML_SlotInfo> ML_SlotTable();
// The row of a slot number (a number inside a run finds the run), or null.
const ML_SlotInfo* ML_FindSlot(unsigned slot);
// The slot a project name stands for ("window_title", "disk_prompt_2"), if any.
std::optional<unsigned> ML_SlotByName(std::string_view name);
// The project name of a slot number ("disk_prompt_2" for 311); empty for a slot not read.
std::string ML_SlotName(unsigned slot);
const char* ML_SlotTypeName(ML_SlotType type);

// The wizard's pages by number, with the name their pictures go by, and its picture slots.
struct ML_PageInfo {
  int number;
  const char* name;
  const char* shows;
};
std::span<const ML_PageInfo> ML_PageTable();

// Whether a slot's text is a date of the form the version record packs (a.b.c, see Date).
bool ML_IsVersionDate(std::string_view text);
