// The record store. A store read from a file is outside input: every record a walk meets is
// checked to lie wholly inside its scope (and every scope inside its parent) before anything in
// it is used, so a corrupt block gives GUIB_ERR_STORE_CORRUPT instead of being followed.
#include <algorithm>
#include <cstring>
#include <new>

#include "guib/graphics/guib_store.h"

namespace {

constexpr size_t kReserveStep = size_t(16) << 20;  // address space is reserved in 16 MB steps
constexpr size_t kPage = 4096;                     // and committed in pages
// Offsets in the block are 32-bit; a larger store is not read.
constexpr size_t kLargestBlock = 0x7FFFFFFF;

// The next multiple of step above n (one more step when n is an exact multiple).
size_t iStepAbove(size_t n, size_t step) { return (n / step + 1) * step; }

// Writes the low byte first on any machine: 0x12345678 becomes 78 56 34 12. Going byte by byte
// also allows any alignment, which records need because names of any length shift what follows.
void iPut32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

// A store filled only by appends keeps this one 16 MB reservation, and iAppend refuses bytes past
// it. If reserving fails, reserved stays 0 and the first append gives W_ERR_MEMORY.
c_GUIB_RecordStore::c_GUIB_RecordStore() { GUIB_iRegionReserve(&m_Region, kReserveStep); }

c_GUIB_RecordStore::c_GUIB_RecordStore(const void* bytes, size_t size) {
  uint8_t* block = iPrepareBlock(size);
  if (!block || (size && !bytes)) return;
  if (size) std::memcpy(block, bytes, size);
  iAcceptBlock(size);
}

c_GUIB_RecordStore::~c_GUIB_RecordStore() { GUIB_iRegionRelease(&m_Region); }

// Gives an empty block with room for size bytes; the caller fills it, then calls iAcceptBlock. A
// 20 MB load reserves 32 MB, which leaves 12 MB for later appends. m_Used drops to 0 first because
// reserving releases the old block.
uint8_t* c_GUIB_RecordStore::iPrepareBlock(size_t size) {
  if (size > kLargestBlock) return nullptr;
  m_Used = 0;
  if (!GUIB_iRegionReserve(&m_Region, iStepAbove(size, kReserveStep)) ||
      !GUIB_iRegionCommit(&m_Region, iStepAbove(size, kPage)))
    return nullptr;
  return m_Region.base;
}

// Called once the bytes are in place, so a load that stops early leaves m_Used at 0. Cached walks
// hold offsets into the former contents and must go. Records are checked later, by iNext.
void c_GUIB_RecordStore::iAcceptBlock(size_t size) {
  m_Used = uint32_t(size);
  m_Walks.clear();
}

uint32_t c_GUIB_RecordStore::iRead32(uint32_t offset) const {
  const uint8_t* p = m_Region.base + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void c_GUIB_RecordStore::iWrite32(uint32_t offset, uint32_t value) {
  iPut32(m_Region.base + offset, value);
}

// ---- Walking --------------------------------------------------------------------------------

void c_GUIB_RecordStore::iScope(uint32_t* begin, uint32_t* end) const {
  // At the top level the scope is the whole used block. For a container being written the size
  // field is not final yet, so the reading methods refuse while m_Writing is set.
  if (m_Current == kNone) {
    *begin = 0;
    *end = m_Used;
    return;
  }
  // Checked by iNext when the container was entered.
  *begin = m_Current + iRead32(m_Current + 0x0C);
  *end = *begin + iRead32(m_Current + 0x10);
}

// Reads the record at *pos and moves *pos past it, or leaves *pos alone on failure. Callers must
// keep *pos below end, otherwise room would wrap.
W_Result c_GUIB_RecordStore::iNext(uint32_t* pos, uint32_t end, GUIB_RecordInfo* info) const {
  const uint32_t at = *pos;
  const uint32_t room = end - at;
  if (room < GUIB_STORE_DATA_HEADER || iRead32(at) != GUIB_STORE_MAGIC) return GUIB_ERR_STORE_CORRUPT;
  const uint32_t headerSize = iRead32(at + 0x0C), contentSize = iRead32(at + 0x10);
  const uint32_t flags = iRead32(at + 0x14);
  // Subtracting rather than adding the sizes keeps a huge value from wrapping. With room 100 and a
  // header of 30, content of 70 passes and 71 fails. The lower bound on the header makes each step
  // move forward, so walks end.
  if (headerSize < GUIB_STORE_DATA_HEADER || headerSize > room || contentSize > room - headerSize)
    return GUIB_ERR_STORE_CORRUPT;
  const uint8_t* record = m_Region.base + at;
  const char* name = "";
  if (flags & GUIB_RF_CONTAINER) {
    // The name must end inside the header.
    if (!std::memchr(record + GUIB_STORE_DATA_HEADER, 0, headerSize - GUIB_STORE_DATA_HEADER))
      return GUIB_ERR_STORE_CORRUPT;
    name = reinterpret_cast<const char*>(record + GUIB_STORE_DATA_HEADER);
  }
  *info = {at,         iRead32(at + 0x04), iRead32(at + 0x08), headerSize, contentSize, flags, name,
           record + headerSize};
  *pos = at + headerSize + contentSize;
  return W_OK;
}

// Lists the record offsets of the current scope once and keeps them in m_Walks under m_Current, so
// opening many records by position does not repeat the walk. A corrupt record ends the list
// without an error; corruptAt notes where.
W_Result c_GUIB_RecordStore::iWalkScope(const iWalk** walk) {
  try {
    const auto [it, fresh] = m_Walks.try_emplace(m_Current, iWalk{{}, kNone});
    *walk = &it->second;
    if (!fresh) return W_OK;
    uint32_t pos, end;
    iScope(&pos, &end);
    GUIB_RecordInfo info;
    while (pos < end) {
      const uint32_t at = pos;
      if (iNext(&pos, end, &info) != W_OK) {
        it->second.corruptAt = at;
        break;
      }
      it->second.offsets.push_back(at);
    }
  } catch (const std::bad_alloc&) {
    // A half-built list must not stay, or the next call would take it for complete.
    m_Walks.erase(m_Current);
    return W_ERR_MEMORY;
  }
  return W_OK;
}

// The old scope is pushed before m_Current changes, so running out of memory leaves the position
// as it was. CloseRecord pops it.
W_Result c_GUIB_RecordStore::iEnter(uint32_t container) {
  try {
    m_Scopes.push_back(m_Current);
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
  m_Current = container;
  return W_OK;
}

// ---- Reading --------------------------------------------------------------------------------

W_Result c_GUIB_RecordStore::OpenRecord(uint32_t type, uint32_t id) {
  if (m_Writing) return GUIB_ERR_STORE_MODE;
  uint32_t pos, end;
  iScope(&pos, &end);
  GUIB_RecordInfo info;
  while (pos < end) {
    if (const W_Result r = iNext(&pos, end, &info); r != W_OK) return r;
    if ((info.flags & GUIB_RF_CONTAINER) && info.type == type && info.id == id) {
      return iEnter(info.offset);
    }
  }
  return GUIB_ERR_STORE_NOT_FOUND;
}

// Looks only among the direct records of the current scope, not inside nested containers, and
// hands out a pointer into the block, not a copy.
W_Result c_GUIB_RecordStore::FindData(uint32_t number, const uint8_t** data, uint32_t* size) {
  if (m_Writing) return GUIB_ERR_STORE_MODE;
  uint32_t pos, end;
  iScope(&pos, &end);
  GUIB_RecordInfo info;
  while (pos < end) {
    if (const W_Result r = iNext(&pos, end, &info); r != W_OK) return r;
    if ((info.flags & GUIB_RF_DATA) && info.id == number) {
      if (data) *data = info.content;
      if (size) *size = info.contentSize;
      return W_OK;
    }
  }
  return GUIB_ERR_STORE_NOT_FOUND;
}

// The cursor counts bytes from the start of the scope: begin with 0 and pass it back unchanged. It
// moves only on success, so calling again at a corrupt record repeats the error.
W_Result c_GUIB_RecordStore::NextRecord(uint32_t* cursor, GUIB_RecordInfo* info) {
  if (m_Writing) return GUIB_ERR_STORE_MODE;
  uint32_t begin, end;
  iScope(&begin, &end);
  if (*cursor >= end - begin) return GUIB_ERR_STORE_NOT_FOUND;
  uint32_t pos = begin + *cursor;
  if (const W_Result r = iNext(&pos, end, info); r != W_OK) return r;
  *cursor = pos - begin;
  return W_OK;
}

W_Result c_GUIB_RecordStore::OpenRecordAt(const GUIB_RecordInfo& wanted) {
  if (m_Writing) return GUIB_ERR_STORE_MODE;
  // Only a record that the walk of this scope reaches, so that no offset is taken on trust.
  const iWalk* walk = nullptr;
  if (const W_Result r = iWalkScope(&walk); r != W_OK) return r;
  // The walk adds offsets in rising order, which the binary search relies on. With corruptAt at
  // 300, a wanted 340 gives the corrupt error, while an unlisted 120 gives not found.
  const auto found = std::lower_bound(walk->offsets.begin(), walk->offsets.end(), wanted.offset);
  if (found == walk->offsets.end() || *found != wanted.offset)
    return walk->corruptAt != kNone && wanted.offset >= walk->corruptAt ? GUIB_ERR_STORE_CORRUPT
                                                                        : GUIB_ERR_STORE_NOT_FOUND;
  uint32_t pos = wanted.offset, begin, end;
  iScope(&begin, &end);
  GUIB_RecordInfo info;
  if (const W_Result r = iNext(&pos, end, &info); r != W_OK) return r;
  return (info.flags & GUIB_RF_CONTAINER) ? iEnter(info.offset) : GUIB_ERR_STORE_NOT_FOUND;
}

W_Result c_GUIB_RecordStore::CloseRecord() {
  if (m_Current == kNone) return GUIB_ERR_STORE_NOT_OPEN;
  // Closing around an open data record would leave that record running on past its container.
  if (m_OpenData != kNone) return GUIB_ERR_STORE_MODE;
  // Replaces the start offset that BeginRecord left in the size field. A container begun at 100
  // with a 30-byte header and m_Used at 200 gets 70.
  if (m_Writing) iWrite32(m_Current + 0x10, m_Used - iRead32(m_Current + 0x0C) - m_Current);
  m_Current = m_Scopes.back();
  m_Scopes.pop_back();
  if (m_Current == kNone) m_Writing = 0;
  return W_OK;
}

// ---- Writing --------------------------------------------------------------------------------

W_Result c_GUIB_RecordStore::iAppend(const void* bytes, size_t count) {
  if (count > m_Region.reserved - m_Used) return W_ERR_MEMORY;
  m_Walks.clear();
  const size_t needed = m_Used + count;
  if (needed > m_Region.committed) {
    // Rounds up to pages: with 4096 committed and 4100 needed, the missing 4 become 4096 and the
    // target 8192. Near the end of the reservation the target is capped there.
    const size_t more = iStepAbove(needed - m_Region.committed, kPage);
    const size_t target = more > m_Region.reserved - m_Region.committed ? m_Region.reserved
                                                                         : m_Region.committed + more;
    if (!GUIB_iRegionCommit(&m_Region, target)) return W_ERR_MEMORY;
  }
  if (count) std::memcpy(m_Region.base + m_Used, bytes, count);
  m_Used = uint32_t(needed);
  return W_OK;
}

W_Result c_GUIB_RecordStore::BeginRecord(uint32_t type, uint32_t id, const char* name) {
  if (m_OpenData != kNone || (m_Current != kNone && !m_Writing)) return GUIB_ERR_STORE_MODE;
  const size_t nameBytes = (name ? std::strlen(name) : 0) + 1;
  if (nameBytes > UINT32_MAX - GUIB_STORE_DATA_HEADER) return W_ERR_MEMORY;
  const uint32_t start = m_Used;
  const uint32_t headerSize = uint32_t(GUIB_STORE_DATA_HEADER + nameBytes);
  uint8_t header[GUIB_STORE_DATA_HEADER];
  // The content size is not known yet, so its field holds start until CloseRecord fills it in.
  const uint32_t fields[] = {GUIB_STORE_MAGIC, type, id, headerSize, start, GUIB_RF_CONTAINER};
  for (int i = 0; i < 6; ++i) iPut32(header + 4 * i, fields[i]);
  W_Result r = iAppend(header, sizeof header);
  if (r == W_OK) r = iAppend(name ? name : "", nameBytes);
  if (r == W_OK) r = iEnter(start);
  if (r != W_OK) {
    // Takes back a header already appended when the name or the scope fails.
    m_Used = start;
    return r;
  }
  m_Writing = 1;
  return W_OK;
}

W_Result c_GUIB_RecordStore::BeginData(uint32_t number) {
  if (m_OpenData != kNone || (m_Current != kNone && !m_Writing)) return GUIB_ERR_STORE_MODE;
  const uint32_t start = m_Used;
  uint8_t header[GUIB_STORE_DATA_HEADER];
  const uint32_t fields[] = {GUIB_STORE_MAGIC, 0, number, GUIB_STORE_DATA_HEADER, start, GUIB_RF_DATA};
  for (int i = 0; i < 6; ++i) iPut32(header + 4 * i, fields[i]);
  if (const W_Result r = iAppend(header, sizeof header); r != W_OK) return r;
  m_OpenData = start;
  m_Writing = 1;
  return W_OK;
}

W_Result c_GUIB_RecordStore::WriteData(const void* bytes, uint32_t count) {
  if (m_OpenData == kNone) return GUIB_ERR_STORE_NOT_OPEN;
  if (count && !bytes) return W_ERR_PARAM;
  return iAppend(bytes, count);
}

W_Result c_GUIB_RecordStore::EndData() {
  if (m_OpenData == kNone) return GUIB_ERR_STORE_NOT_OPEN;
  iWrite32(m_OpenData + 0x10, m_Used - GUIB_STORE_DATA_HEADER - m_OpenData);
  m_OpenData = kNone;
  if (m_Current == kNone) m_Writing = 0;
  return W_OK;
}

W_Result c_GUIB_RecordStore::WriteDataRecord(uint32_t number, const void* bytes, uint32_t count) {
  const uint32_t start = m_Used;
  const int wasWriting = m_Writing;
  if (const W_Result r = BeginData(number); r != W_OK) return r;
  if (const W_Result r = WriteData(bytes, count); r != W_OK) {
    // Leaves no half-written record behind.
    m_Used = start;
    m_OpenData = kNone;
    // BeginData set it; at the top level it goes back to 0, so reading stays possible.
    m_Writing = wasWriting;
    return r;
  }
  return EndData();
}

W_Result c_GUIB_RecordStore::GetBlock(const uint8_t** data, uint32_t* size) const {
  // Until the last record is closed, size fields in the block still hold start offsets.
  if (m_Writing) return GUIB_ERR_STORE_MODE;
  *data = m_Region.base;
  *size = m_Used;
  return W_OK;
}
