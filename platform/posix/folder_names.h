// Case-blind look-ups of names in host folders, as Windows finds "README.TXT" when asked for
// "readme.txt". A name that is not there as written is looked for in its folder's listing, and an
// installation makes thousands of files, some folders holding thousands: listing the folder anew
// for each would make every new file cost in proportion to its folder. So the names of recently
// listed folders are kept, valid for as long as the folder's identity and change times show that
// nothing changed it, and the names this process makes are added to them as it makes them.
#pragma once

#include <string>

namespace kv_posix {

// false when the folder cannot be read; otherwise *found is the entry's own name, or empty when
// no entry matches without regard to ASCII case.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string* found);

// MatchInFolder for a folder whose names are kept already; false, without listing it, for any
// other.
bool MatchInKeptFolder(const std::string& folder, const std::string& name, std::string* found);

// MatchInFolder for a folder open as `folderFd`, kept by its identity rather than by a path.
bool MatchInOpenFolder(int folderFd, const std::string& name, std::string* found);
// MatchInOpenFolder for a folder whose names are kept already; false, without listing it, for any
// other. One fstat() of the folder tells whether they are still valid.
bool MatchInKeptOpenFolder(int folderFd, const std::string& name, std::string* found);
// Forgets the kept names of an open folder: they named an entry that is not there, so the folder
// changed within the clock tick of their last check.
void ForgetOpenFolder(int folderFd);
// Tells the kept names of an open folder that this process has just made or removed `name` in it.
void NoteMadeInOpenFolder(int folderFd, const std::string& name);
void NoteRemovedFromOpenFolder(int folderFd, const std::string& name);

// Tells the kept names that this process has just made `name` in `folder`. Changes others make
// between the look-up that found no such name and this call go unseen, as they would between
// that look-up and the making itself.
void NoteMadeInFolder(const std::string& folder, const std::string& name);

}  // namespace kv_posix
