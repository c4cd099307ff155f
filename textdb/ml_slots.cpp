/*
 * Holds the installer's catalogue of text slots and pages as two constant tables, and answers
 * questions about them: which row covers a slot number, which number a name stands for, and the
 * reverse. A lookup by number is a binary search that relies on an order proved at compile time; a
 * lookup by name walks the rows. A row may cover one slot or a run of slots, and both naming
 * directions use the same arithmetic for a run, so a name made from a number leads back to that
 * number. Nothing is written after start-up, so the functions need no set-up and no order of
 * calls. The date check at the end stands apart from the tables and works on its argument alone.
 */
#include "textdb/ml_slots.h"

#include <algorithm>
#include <charconv>

namespace {

using T = ML_SlotType;
using F = ML_SlotFont;
using P = ML_SlotPlace;

// The rows are filled by position, so the column line below is the key to them. The two flags are
// both bool and the last three columns are all strings, which means that swapped neighbours would
// still compile. A new slot goes where its number belongs, not at the end, because ML_FindSlot
// searches by order. Numbers may be left out: 6 to 8 have no row and are reported as unknown.
// Where first and last differ, the row is a run and its name is only a stem; 310 to 399 is the one
// such row, with 90 slots.
constexpr ML_SlotInfo kSlots[] = {
    // first, last, name, type, font, place, required, nameRule, folder, use, meaning
    {1, 1, "play_button", T::Text, F::Menu, P::None, true, false, "", "step buttons", "caption of the step button that starts the installed game"},
    {2, 2, "install_button", T::Text, F::Menu, P::None, true, false, "", "step buttons", "caption of the step button that starts the installation"},
    {3, 3, "uninstall_button", T::Text, F::Menu, P::None, true, false, "", "step buttons", "caption of the step button that starts the removal (uninstaller)"},
    {4, 4, "readme_button", T::Text, F::Menu, P::None, true, false, "", "step buttons", "caption of the step button that opens the document of slot 306"},
    {5, 5, "exit_button", T::Text, F::Menu, P::None, true, false, "", "step buttons", "caption of the step button that ends the program"},
    {9, 9, "forum_button", T::Text, F::Menu, P::None, true, false, "", "step buttons (language number 5)", "caption of the step button that opens slot 431"},
    {10, 10, "install_next_button", T::Text, F::Body, P::None, true, false, "", "page 8", "Next on the last page before copying"},
    {11, 11, "agree_button", T::Text, F::Body, P::None, true, false, "", "page 2", "Next on the license page"},
    {12, 12, "ok_button", T::Text, F::Body, P::None, true, false, "", "page 10, page 11, page 12; message boxes", "Next on the end pages; also the GUI's \"Ok\""},
    {13, 13, "next_button", T::Text, F::Body, P::None, true, false, "", "most pages", "Next"},
    {14, 14, "previous_button", T::Text, F::Body, P::None, true, false, "", "most pages", "Previous"},
    {15, 15, "cancel_button", T::Text, F::Body, P::None, true, false, "", "page 9; message boxes", "Next while copying (it cancels); also the GUI's \"Cancel\""},
    {20, 20, "start_text", T::Text, F::Body, P::None, true, false, "", "page 0", "text of the start page"},
    {21, 21, "installed_text", T::Text, F::Body, P::None, true, false, "", "page 13", "text of the page after an installation"},
    {22, 22, "uninstaller_text", T::Text, F::Body, P::None, true, false, "", "page 14", "text of the uninstaller's start page"},
    {29, 29, "start_caption", T::Text, F::Body, P::None, true, false, "", "page 0, page 13, page 14", "caption of the start pages"},
    {30, 30, "intro_text", T::Text, F::Body, P::None, true, false, "", "page 1", "first text of the introduction"},
    {31, 31, "intro_more_text", T::Text, F::Body, P::None, true, false, "", "page 1", "second text of the introduction"},
    {39, 39, "intro_caption", T::Text, F::Body, P::None, true, false, "", "page 1", "caption of the introduction"},
    {40, 40, "license_title", T::Text, F::Body, P::None, true, false, "", "page 2", "title above the license text"},
    {49, 49, "license_caption", T::Text, F::Body, P::None, true, false, "", "page 2", "caption of the license page"},
    {50, 50, "directory_title", T::Text, F::Body, P::None, true, false, "", "page 3", "title of the directory page"},
    {54, 54, "path_too_long_text", T::Text, F::Body, P::None, false, false, "", "page 3", "the picked folder's path is too long (English when unset)"},
    {55, 55, "no_space_text", T::Text, F::Body, P::None, true, false, "", "page 3 message box", "first line of the not-enough-space message"},
    {56, 56, "no_space_format", T::Text, F::Body, P::None, true, false, "", "page 3 message box", "second line of that message: a format with one %d, the megabytes needed"},
    {57, 57, "free_word", T::Text, F::Body, P::None, true, false, "", "page 3 drive list", "the word after a drive's free space; also the GUI's \"free\""},
    {58, 58, "space_unreadable_text", T::Text, F::Body, P::None, false, false, "", "page 3 message box", "the free space of the drive cannot be read (English when unset)"},
    {59, 59, "directory_caption", T::Text, F::Body, P::None, true, false, "", "page 3", "caption of the directory page"},
    {60, 60, "links_text", T::Text, F::Body, P::None, true, false, "", "page 4", "text of the links page"},
    {61, 61, "desktop_link_check", T::Text, F::Body, P::None, true, false, "", "page 4", "check box: a link on the desktop"},
    {62, 62, "start_menu_links_check", T::Text, F::Body, P::None, true, false, "", "page 4", "check box: links in the Start menu"},
    {69, 69, "links_caption", T::Text, F::Body, P::None, true, false, "", "page 4", "caption of the links page"},
    {80, 80, "ready_text", T::Text, F::Body, P::None, true, false, "", "page 8", "first text of the ready page"},
    {81, 81, "ready_more_text", T::Text, F::Body, P::None, true, false, "", "page 8", "second text of the ready page"},
    {89, 89, "ready_caption", T::Text, F::Body, P::None, true, false, "", "page 8", "caption of the ready page"},
    {90, 90, "copied_text", T::Text, F::Body, P::None, true, false, "", "page 10", "text of the page after the copy"},
    {92, 92, "copied_first_extra_text", T::Text, F::Body, P::None, true, false, "", "page 10", "second text when the first extra program runs"},
    {93, 93, "copied_second_extra_text", T::Text, F::Body, P::None, true, false, "", "page 10", "second text when the second extra program runs"},
    {94, 94, "copied_both_extras_text", T::Text, F::Body, P::None, true, false, "", "page 10", "second text when both extra programs run"},
    {95, 95, "links_not_made_text", T::Text, F::Body, P::None, false, false, "", "page 10", "the links the registration could not make, named after it (English when unset)"},
    {98, 98, "finished_caption", T::Text, F::Body, P::None, true, false, "", "page 10", "caption when no extra program runs"},
    {99, 99, "almost_done_caption", T::Text, F::Body, P::None, true, false, "", "page 10", "caption when an extra program runs"},
    {110, 110, "copy_file_label", T::Text, F::Body, P::None, true, false, "", "page 9", "label of the file's progress bar"},
    {111, 111, "copy_total_label", T::Text, F::Body, P::None, true, false, "", "page 9", "label of the overall progress bar"},
    {112, 112, "stop_question_title", T::Text, F::Body, P::None, false, false, "", "page 9 message box", "title of the question before a running copy stops (English when unset)"},
    {113, 113, "stop_question_text", T::Text, F::Body, P::None, false, false, "", "page 9 message box", "that question (English when unset)"},
    {114, 114, "yes_word", T::Text, F::Body, P::None, false, false, "", "message boxes", "the GUI's \"Yes\" (English when unset)"},
    {115, 115, "no_word", T::Text, F::Body, P::None, false, false, "", "message boxes", "the GUI's \"No\" (English when unset)"},
    {116, 116, "disk_prompt_title", T::Text, F::Body, P::None, true, false, "", "page 9 disk prompt", "title of the prompt for the next disk"},
    {117, 117, "resume_question_title", T::Text, F::Body, P::None, false, false, "", "page 3 message box", "title of the question whether to go on with an installation that stopped (English when unset)"},
    {118, 118, "resume_question_text", T::Text, F::Body, P::None, false, false, "", "page 3 message box", "that question (English when unset)"},
    {119, 119, "copy_caption", T::Text, F::Body, P::None, true, false, "", "page 9", "caption of the copy page"},
    {120, 120, "extras_text", T::Text, F::Body, P::None, true, false, "", "page 6", "first text of the first extra program's page"},
    {121, 121, "extras_more_text", T::Text, F::Body, P::None, true, false, "", "page 6", "second text of that page"},
    {122, 122, "extras_last_text", T::Text, F::Body, P::None, true, false, "", "page 6", "third text of that page"},
    {123, 123, "first_extra_check", T::Text, F::Body, P::None, true, false, "", "page 6", "check box: run the first extra program"},
    {125, 125, "extras_heading", T::Text, F::Menu, P::None, true, false, "", "page 6", "heading of the first extra program's page"},
    {129, 129, "extras_caption", T::Text, F::Body, P::None, true, false, "", "page 6", "caption of that page"},
    {130, 130, "second_extra_text", T::Text, F::Body, P::None, true, false, "", "page 7 (slot 302 given)", "first text of the second extra program's page"},
    {131, 131, "second_extra_check", T::Text, F::Body, P::None, true, false, "", "page 7 (slot 302 given)", "check box: run the second extra program"},
    {132, 132, "second_extra_more_text", T::Text, F::Body, P::None, true, false, "", "page 7 (slot 302 given)", "last text of that page"},
    {135, 135, "network_text", T::Text, F::Body, P::None, false, false, "", "page 7 (no slot 302)", "first text of the network page"},
    {136, 136, "network_more_text", T::Text, F::Body, P::None, false, false, "", "page 7 (no slot 302)", "second text of the network page"},
    {139, 139, "network_caption", T::Text, F::Body, P::None, true, false, "", "page 7", "caption of page 7"},
    {140, 140, "confirm_text", T::Text, F::Body, P::None, true, false, "", "page 15", "text of the uninstall confirmation"},
    {141, 141, "confirm_check", T::Text, F::Body, P::None, true, false, "", "page 15", "check box: yes, remove"},
    {160, 160, "removed_text", T::Text, F::Body, P::None, true, false, "", "page 18", "first text after the removal"},
    {161, 161, "removed_more_text", T::Text, F::Body, P::None, true, false, "", "page 18", "second text after the removal"},
    {162, 162, "removed_last_text", T::Text, F::Body, P::None, true, false, "", "page 18", "third text after the removal"},
    {170, 170, "cancelled_text", T::Text, F::Body, P::None, true, false, "", "page 12", "text of the cancelled page"},
    {180, 180, "keep_text", T::Text, F::Body, P::None, true, false, "", "page 16", "text of the page that asks what to keep"},
    {181, 181, "keep_settings_check", T::Text, F::Body, P::None, true, false, "", "page 16", "check box: keep the settings (CFG)"},
    {182, 182, "keep_saves_check", T::Text, F::Body, P::None, true, false, "", "page 16", "check box: keep the saved games (SAVES)"},
    {187, 187, "link_in_the_way_text", T::Text, F::Body, P::None, false, false, "", "page 11", "a link stands where the copy would write (English when unset)"},
    {188, 188, "removed_again_text", T::Text, F::Body, P::None, false, false, "", "page 11", "nothing of the failed copy is left (English when unset)"},
    {189, 189, "name_too_long_text", T::Text, F::Body, P::None, false, false, "", "page 11", "a file's name is too long for the installation folder (English when unset)"},
    {190, 190, "failed_text", T::Text, F::Body, P::None, true, false, "", "page 11", "text of the failure page"},
    {191, 191, "damaged_file_text", T::Text, F::Body, P::None, false, false, "", "page 11", "a file of the disk cannot be read (English when unset)"},
    {192, 192, "write_failed_text", T::Text, F::Body, P::None, false, false, "", "page 11", "a file cannot be written (English when unset)"},
    {193, 193, "outside_name_text", T::Text, F::Body, P::None, false, false, "", "page 11", "the disk names a file outside the installation folder (English when unset)"},
    {194, 194, "cannot_make_text", T::Text, F::Body, P::None, false, false, "", "page 11", "a file cannot be made in the installation folder (English when unset)"},
    {195, 195, "no_memory_text", T::Text, F::Body, P::None, false, false, "", "page 11", "not enough memory for the copy (English when unset)"},
    {196, 196, "damaged_disk_text", T::Text, F::Body, P::None, false, false, "", "page 11", "the disk's archive cannot be read (English when unset)"},
    {197, 197, "empty_disk_format", T::Text, F::Body, P::None, false, false, "", "page 11", "the disk holds no files for disk N: a format with one %d (English when unset)"},
    {198, 198, "too_large_text", T::Text, F::Body, P::None, false, false, "", "page 11", "the disk holds a file over 4 GB (English when unset)"},
    {199, 199, "failed_caption", T::Text, F::Body, P::None, true, false, "", "page 11", "caption of the failure page"},
    {200, 200, "background_picture", T::File, F::None, P::Setup, true, false, "Pictures", "every page", "the background of the window, stretched; also the picture frame's ground"},
    {201, 201, "start_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 0, page 13, page 14", "picture of the start pages"},
    {202, 202, "intro_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 1", "picture of the introduction"},
    {203, 203, "license_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 2", "picture of the license page"},
    {204, 204, "directory_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 3", "picture of the directory page"},
    {205, 205, "links_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 4", "picture of the links page"},
    {207, 207, "extras_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 6", "picture of the first extra program's page (its frame is hidden there)"},
    {208, 208, "network_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 7", "picture of page 7"},
    {209, 209, "ready_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 8, page 16", "picture of the ready page and of the keep page"},
    {210, 210, "copy_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 9", "picture of the copy page"},
    {211, 211, "finished_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 10", "picture after the copy when no extra program runs"},
    {212, 212, "first_extra_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 10", "picture after the copy when the first extra program runs"},
    {213, 213, "second_extra_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 10", "picture after the copy when the second extra program runs"},
    {214, 214, "problem_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 11, page 12, page 15", "picture of the failure page, the cancelled page and the uninstall confirmation"},
    {222, 222, "removed_picture", T::File, F::None, P::Setup, true, false, "Pictures", "page 18", "picture after the removal"},
    {300, 300, "window_title", T::Text, F::None, P::None, true, false, "", "window", "title of the installer's window (narrow)"},
    {301, 301, "first_extra_program", T::File, F::None, P::Setup, false, false, "Extras", "page 6, after the copy", "the first extra program, run after the copy (empty or NONE: none)"},
    {302, 302, "second_extra_program", T::File, F::None, P::Setup, false, false, "Extras", "page 7, after the copy", "the second extra program (empty or NONE: none)"},
    {303, 303, "second_extra_folder", T::Folder, F::None, P::Setup, false, false, "", "after the copy", "the folder of setup.cbf whose files go with the second extra program"},
    {304, 304, "network_link_text", T::Text, F::Body, P::None, false, false, "", "page 7 (no slot 302)", "text of the link on page 7"},
    {305, 305, "network_link_target", T::Address, F::None, P::None, false, false, "", "page 7 (no slot 302)", "what that link opens: a web address or a document"},
    {306, 306, "readme_document", T::File, F::None, P::Medium, false, false, "", "step button 3", "the document beside the setup program that the Read me button opens"},
    {308, 308, "required_space_mb", T::Number, F::None, P::None, false, false, "", "page 3", "free space the target drive must have, in MB (0 when unset)"},
    {309, 309, "disk_count", T::Number, F::None, P::None, false, false, "", "page 9", "number of distribution disks (1 when unset)"},
    {310, 399, "disk_prompt", T::Text, F::Body, P::None, false, false, "", "page 9 disk prompt", "the prompt for disk N is slot 309 + N (disk_prompt_N)"},
    // The installation: the program, folders, registry names, links and the version record.
    {400, 400, "main_program", T::File, F::None, P::Installed, true, true, "", "step button 0, links, Uninstall entry", "the game's main program, relative to the installation directory"},
    {401, 401, "product_name", T::Text, F::None, P::None, true, true, "", "Uninstall entry, links", "name of the Uninstall entry and of the main program's links"},
    {402, 402, "display_name", T::Text, F::None, P::None, true, false, "", "Uninstall entry, links", "display name of the Uninstall entry; description of the main program's links"},
    {403, 403, "publisher", T::Text, F::None, P::None, false, false, "", "Uninstall entry", "the publisher the Uninstall entry names (Halvorin when unset)"},
    {404, 404, "product_folder", T::Folder, F::None, P::None, true, true, "", "page 3", "the product's folder below the folder chosen (may be empty)"},
    {405, 405, "start_menu_folder", T::Folder, F::None, P::None, true, true, "", "links", "the Start-menu folder of the links"},
    {407, 407, "uninstaller_name", T::File, F::None, P::None, true, true, "", "copy, Uninstall entry", "file name of the uninstaller in the installation directory"},
    {408, 408, "uninstaller_link_name", T::Text, F::None, P::None, true, true, "", "links", "name of the uninstaller's Start-menu link"},
    {409, 409, "first_link_target", T::Address, F::None, P::None, false, false, "", "links", "target of the first extra link"},
    {410, 410, "first_link_name", T::Text, F::None, P::None, false, true, "", "links", "name of the first extra link"},
    {411, 411, "first_link_icon", T::File, F::None, P::Setup, false, false, "Icons", "links", "icon of the first extra link, copied into the installation (empty or NONE: no link)"},
    {413, 413, "install_path_value", T::Text, F::None, P::None, true, false, "", "product key", "name of the product key's value that holds the installation directory"},
    {414, 414, "second_link_name", T::Text, F::None, P::None, false, true, "", "links", "name of the second extra link (empty: none)"},
    {415, 415, "second_link_target", T::File, F::None, P::Installed, false, true, "", "links", "target of the second extra link, relative to the installation directory"},
    {416, 416, "second_link_arguments", T::Text, F::None, P::None, false, false, "", "links", "arguments of the second extra link"},
    {417, 417, "second_link_icon", T::File, F::None, P::Setup, false, false, "Icons", "links", "icon of the second extra link, copied into the installation (empty: the target's)"},
    {420, 420, "version_name", T::Text, F::None, P::None, true, false, "", "version record, Uninstall entry", "main version name"},
    {421, 421, "edition", T::Number, F::None, P::None, true, false, "", "version record", "main version line (read at start-up too): selects the product edition and its key"},
    {422, 422, "version_date", T::Date, F::None, P::None, true, false, "", "version record", "the version's date y.m.d (years since 2000), as 5.9.14 for 14 September 2005"},
    {423, 423, "marketing_line", T::Number, F::None, P::None, true, false, "", "version record", "marketing line"},
    {424, 424, "distribution", T::Number, F::None, P::None, false, false, "", "version record", "distribution code when the language has none"},
    {425, 425, "patch_number", T::Number, F::None, P::None, false, false, "", "version record", "patch version (0 or unset: no patch)"},
    {426, 426, "patch_name", T::Text, F::None, P::None, false, false, "", "version record, Uninstall entry", "patch version name (with a patch number)"},
    {430, 430, "third_link_name", T::Text, F::None, P::None, false, true, "", "links (language number 5)", "name of the third extra link"},
    {431, 431, "forum_address", T::Address, F::None, P::None, false, false, "", "step button 4, links (language number 5)", "the forum: target of the third extra link and of step button 4"},
    {433, 433, "third_link_icon", T::File, F::None, P::Setup, false, false, "Icons", "links (language number 5)", "icon of the third extra link (empty: none)"},
    {440, 440, "fourth_link_description", T::Text, F::None, P::None, false, false, "", "links", "description of the fourth extra link"},
    {441, 441, "fourth_link_file", T::File, F::None, P::Setup, false, false, "Docs", "links", "file of setup.cbf copied into the installation and linked (empty or NONE: none)"},
    {442, 442, "fourth_link_name", T::Text, F::None, P::None, false, true, "", "links", "name of the fourth extra link"},
    {443, 443, "fourth_link_icon", T::File, F::None, P::Setup, false, false, "Icons", "links", "icon of the fourth extra link (empty or NONE: none)"},
    {1000, 1000, "fallback_text", T::Text, F::None, P::None, false, false, "", "every slot", "read for every slot that is not set"},
};

// Evaluated by the compiler through the assertion below, which is why the table has to stay
// constexpr. It compares neighbouring rows only: that a row's last is not smaller than its own
// first, and that no two rows share a name, is left to whoever edits the table.
constexpr bool Ascending() {
  // Begins at the second row since each step looks back at the one before. Comparing with the
  // previous row's last, not its first, is what catches overlaps: a row for 350 placed after the
  // run 310 to 399 fails because 350 <= 399. Equality fails too, so a number entered twice stops
  // the build.
  for (size_t i = 1; i < std::size(kSlots); ++i)
    if (kSlots[i].first <= kSlots[i - 1].last) return false;
  return true;
}
// This is the precondition of the binary search in ML_FindSlot. Without it a misplaced row would
// still compile, and some lookups would silently miss their slot or land on the wrong row.
static_assert(Ascending(), "the slot table is kept in ascending order, without overlaps");

// disk_prompt_2 names the second slot of the disk prompts' run.
constexpr std::string_view kRunSeparator = "_";

// The number in a row is the page's own number, not its position: 5 and 17 are absent, so the
// element at index 5 is page 6. Search for the number instead of indexing with it. The use column
// of the slot table refers to pages by these same numbers in free text, and the compiler does not
// tie the two together, so renumbering a page means editing both tables.
constexpr ML_PageInfo kPages[] = {
    {0, "start", "the start page: Install, Read me, Exit"},
    {1, "install", "the introduction"},
    {2, "license", "the license agreement"},
    {3, "directory", "the installation folder and the free space"},
    {4, "links", "the desktop and Start-menu links"},
    {6, "extras", "the first extra program (on the tall page: no picture frame)"},
    {7, "network", "the second extra program, or the network component's link"},
    {8, "ready", "ready to copy"},
    {9, "copy", "the copy with its progress bars and the disk prompt"},
    {10, "copied", "after the copy"},
    {11, "failed", "the copy failed"},
    {12, "cancelled", "the copy was cancelled"},
    {13, "installed", "after the installation"},
    {14, "uninstaller", "the uninstaller's start page"},
    {15, "confirm", "the uninstall confirmation"},
    {16, "keep", "what the removal keeps"},
    {18, "removed", "after the removal"},
};

}  // namespace

// The span views the static array and copies nothing, so pointers and references to its rows stay
// valid for the whole run of the program. Callers get the rows in ascending slot order.
std::span<const ML_SlotInfo> ML_SlotTable() { return kSlots; }

// Returns the row whose range holds the slot, or null when the number falls before, between or
// after the rows. The pointer leads into the static table: the caller does not own it and may keep
// it. For a run, every slot in it yields the same row, so a caller that needs the position inside
// the run has to work it out from first, as ML_SlotName does.
const ML_SlotInfo* ML_FindSlot(unsigned slot) {
  const auto rows = ML_SlotTable();
  // Finds the first row that starts beyond the slot, so the row before it is the only one that can
  // contain it. For 312 that is the row of 400, and the one before is the run 310 to 399. The
  // search hands the comparison the value first and the row second, hence the order of the
  // lambda's parameters.
  const auto it = std::upper_bound(rows.begin(), rows.end(), slot,
                                   [](unsigned s, const ML_SlotInfo& row) { return s < row.first; });
  // Slot 0 ends here: the very first row already starts beyond it, so there is no row before to
  // step back to. The test has to precede the decrement below, which would otherwise leave the
  // table.
  if (it == rows.begin()) return nullptr;
  const ML_SlotInfo& row = *(it - 1);
  // The candidate starts at or below the slot but may end before it. For 206 the candidate is the
  // row of 205, and 206 <= 205 fails, so the gap gives null. A number past the table, such as
  // 5000, is turned away in the same way by the last row, 1000.
  return slot <= row.last ? &row : nullptr;
}

// The inverse of ML_SlotName: an exact, case-sensitive match that yields the slot number, or no
// value for an unknown name. Rows are tried in table order and the first match wins, so names have
// to be unique. A run answers only to its stem with a number; the bare "disk_prompt" names no
// slot.
std::optional<unsigned> ML_SlotByName(std::string_view name) {
  for (const ML_SlotInfo& row : ML_SlotTable()) {
    if (row.first == row.last) {
      if (name == row.name) return row.first;
      // Keeps rows of a single slot away from the number parsing below, so "exit_button_1" is not
      // taken for slot 5.
      continue;
    }
    // A run: NAME_N stands for first - 1 + N.
    const std::string_view base = row.name;
    // The length test comes first and demands at least one character after the separator. With the
    // stem "disk_prompt" (11 characters) a name needs 13 or more, so "disk_prompt_" is refused
    // here, and the later look at digits[0] always has a character to read. The separator counts
    // as one character both here and in the offset of the digits; a longer one would need these
    // places changed together.
    if (name.size() <= base.size() + 1 || name.substr(0, base.size()) != base ||
        name.substr(base.size(), 1) != kRunSeparator)
      continue;
    const std::string_view digits = name.substr(base.size() + 1);
    unsigned n = 0;
    // A string_view need not end in a zero character, so the end of the digits is passed
    // explicitly. The conversion to unsigned takes no sign and skips no blanks, which makes
    // "disk_prompt_-1" and "disk_prompt_ 1" fail.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Parsing stops quietly at the first character that is not a digit, so the end has to be
    // compared as well: "2x" reads 2 but leaves the x. A number too big for unsigned comes back as
    // an error. Refusing a leading zero leaves each slot of a run one spelling, the one
    // ML_SlotName writes: "disk_prompt_2" is accepted and "disk_prompt_02" is not. Counting starts
    // at 1, since 0 would give 309, the slot before the run.
    if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '0' || n == 0) continue;
    // The run has 399 - 310 + 1 = 90 slots, so "disk_prompt_2" gives 310 - 1 + 2 = 311 and
    // "disk_prompt_90" gives 399. Without the bound, 91 would give 400, which belongs to
    // main_program. Testing n before adding also keeps a huge number from wrapping around into a
    // valid slot.
    if (n <= row.last - row.first + 1) return row.first - 1 + n;
  }
  return std::nullopt;
}

// Builds the name that ML_SlotByName reads back to the same slot. The result is a string of its
// own, because the name of a slot in a run is put together on each call and is not stored in the
// table.
std::string ML_SlotName(unsigned slot) {
  const ML_SlotInfo* row = ML_FindSlot(slot);
  // A number without a row gives an empty string, so callers can test for that instead of asking
  // ML_FindSlot beforehand.
  if (!row) return {};
  if (row->first == row->last) return row->name;
  // Adding 1 makes the count start at 1, to match the reading side: 311 - 310 + 1 = 2 gives
  // "disk_prompt_2". The two formulas have to change together, or names would no longer lead back
  // to their slots.
  return std::string(row->name) + std::string(kRunSeparator) + std::to_string(slot - row->first + 1);
}

// Gives a readable word for a slot's type as a string literal, which the caller must not free.
const char* ML_SlotTypeName(ML_SlotType type) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when a type is added. Until it has a case, such a value falls through to the empty string
  // after the switch, never to a null pointer.
  switch (type) {
    case ML_SlotType::Text: return "text";
    case ML_SlotType::Number: return "number";
    case ML_SlotType::Date: return "date a.b.c";
    case ML_SlotType::File: return "file name";
    case ML_SlotType::Folder: return "folder name";
    case ML_SlotType::Address: return "address";
  }
  return "";
}

// A view of the static page rows, valid as long as the program runs. Its size is the number of
// rows, not the highest page number plus one.
std::span<const ML_PageInfo> ML_PageTable() { return kPages; }

// Accepts exactly three numbers joined by dots, in the order year since 2000, month, day, with
// nothing before or after them. "5.9.14" reads as 5, 9 and 14 and passes: 5 + 98 = 103 fits in 8
// bits, and the month and day are in range. A year of 157 gives 255 and still fits, while 158
// gives 256 and is refused. Month and day are each held to their own range, without regard to how
// long the month is.
bool ML_IsVersionDate(std::string_view text) {
  unsigned parts[3] = {};
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  // One cursor moves through the text, and each round starts where the number before it ended. The
  // dot is required ahead of the second and third number only, so ".5.9.14" fails on its first
  // character, while a dot after the third is left over and fails the final test for the end of
  // the text.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // The end is tested before the character is read, since the text may stop after any number
      // and need not be followed by a zero character. "5.9" is refused here in the third round.
      if (p == end || *p != '.') return false;
      ++p;
    }
    const auto [next, error] = std::from_chars(p, end, parts[i]);
    // Covers a missing number as well as one too big for unsigned. An empty text fails here in the
    // first round, and "5..14" in the second, because the conversion finds no digit at the cursor.
    // Leading zeros do no harm: "05.09.14" gives the same three values as "5.9.14".
    if (error != std::errc() || next == p) return false;
    p = next;
  }
  // The record keeps the year in 8 bits (with 98 added), the month in 4 and the day in 5.
  return p == end && parts[0] + 98 <= 0xFF && parts[1] >= 1 && parts[1] <= 12 && parts[2] >= 1 && parts[2] <= 31;
}
