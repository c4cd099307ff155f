// GUI library: the record store, a tree of tagged records in one flat byte block. Fonts and
// bitmaps are kept in it (font files are stores); users enter containers by type and id, find
// data records by number, and append new records when writing.
//
// Block format, all integers 32-bit little-endian, records back to back, no file header:
//   0x00 magic "./\." (0x2E5C2F2E)   0x04 type (0 in data records)   0x08 id or number
//   0x0C header size (offset of the content)   0x10 content size   0x14 flags (GUIB_RF_*)
//   0x18 containers only: NUL-terminated name
// A data record's header is 24 bytes, a container's 25 plus its name's length. A container's
// content is again a sequence of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "guib/graphics/guib_object.h"
#include "guib/graphics/store_region.h"
#include "platform/w_base.h"

inline constexpr uint32_t GUIB_STORE_MAGIC = 0x2E5C2F2E;
inline constexpr uint32_t GUIB_STORE_DATA_HEADER = 24;
inline constexpr uint32_t GUIB_RF_CONTAINER = 0x1;
inline constexpr uint32_t GUIB_RF_DATA = 0x2;

// Result codes of the store (W_ERR_MEMORY when the block cannot grow).
inline constexpr W_Result GUIB_ERR_STORE_NOT_OPEN = 9;    // nothing open to close or write into
inline constexpr W_Result GUIB_ERR_STORE_NOT_FOUND = 14;  // no such record in the current scope
inline constexpr W_Result GUIB_ERR_STORE_MODE = 16;       // the operation does not fit the mode
inline constexpr W_Result GUIB_ERR_STORE_CORRUPT = 255;   // a record that does not fit the block

// A record of the current scope, as NextRecord lists it.
struct GUIB_RecordInfo {
  uint32_t offset;  // of the record's header within the block
  uint32_t type;
  uint32_t id;  // container id or data record number
  uint32_t headerSize;
  uint32_t contentSize;
  uint32_t flags;
  const char* name;        // containers: the name inside the block; data records: ""
  const uint8_t* content;  // inside the block
};

class c_GUIB_RecordStore : public c_GUIB_BasicObject {
 public:
  // Empty, for writing.
  c_GUIB_RecordStore();
  // A copy of a whole store's bytes, to be read. Bytes that cannot be held give an empty store.
  c_GUIB_RecordStore(const void* bytes, size_t size);
  // A whole store file read through the archives (disk or archive). A file that does not open
  // or cannot be read whole gives an empty store.
  explicit c_GUIB_RecordStore(const char* fileName);
  // The same, giving an empty store also for a file larger than `largest` bytes: callers that
  // know how large their files can be keep a damaged one from taking memory without need.
  static c_GUIB_RecordStore* FromFile(const char* fileName, size_t largest);

  // ---- Reading (GUIB_ERR_STORE_MODE while writing) ----
  // Enters the container of that type and id among the records of the current scope.
  W_Result OpenRecord(uint32_t type, uint32_t id);
  // The content of the data record with that number in the current scope. The block never
  // moves, so the pointer stays valid for the store's life.
  W_Result FindData(uint32_t number, const uint8_t** data, uint32_t* size);
  // Lists the current scope: *cursor starts at 0 and moves on with each record.
  // GUIB_ERR_STORE_NOT_FOUND after the last one.
  W_Result NextRecord(uint32_t* cursor, GUIB_RecordInfo* info);
  // Enters a container that NextRecord listed in the current scope.
  W_Result OpenRecordAt(const GUIB_RecordInfo& info);
  // Leaves the current container (reading and writing).
  W_Result CloseRecord();

  // ---- Writing ----
  // Appends a container header (name null or a string) in the current scope and enters it.
  W_Result BeginRecord(uint32_t type, uint32_t id, const char* name);
  W_Result BeginData(uint32_t number);
  W_Result WriteData(const void* bytes, uint32_t count);
  W_Result EndData();
  W_Result WriteDataRecord(uint32_t number, const void* bytes, uint32_t count);

  // The whole block, for saving. GUIB_ERR_STORE_MODE while a record is still being written.
  W_Result GetBlock(const uint8_t** data, uint32_t* size) const;
  int IsWriting() const { return m_Writing; }

 protected:
  ~c_GUIB_RecordStore() override;

 private:
  // Reading a whole store: iPrepareBlock makes room for `size` bytes and returns where they go
  // (null when the store cannot hold them); once every byte is there, iAcceptBlock makes them
  // the store's content. Until then the store stays empty.
  uint8_t* iPrepareBlock(size_t size);
  void iAcceptBlock(size_t size);
  void iReadFile(const char* fileName, size_t largest);

  // The bounds [begin, end) of the current scope's records.
  void iScope(uint32_t* begin, uint32_t* end) const;
  // Reads and checks the record at *pos of the scope ending at end and moves *pos behind it.
  W_Result iNext(uint32_t* pos, uint32_t end, GUIB_RecordInfo* info) const;
  W_Result iAppend(const void* bytes, size_t count);
  uint32_t iRead32(uint32_t offset) const;
  void iWrite32(uint32_t offset, uint32_t value);
  // Makes the container current, remembering the one before; W_ERR_MEMORY when it cannot.
  W_Result iEnter(uint32_t container);
  // The records a walk of the current scope reaches, walking it the first time only.
  struct iWalk {
    std::vector<uint32_t> offsets;  // in block order
    uint32_t corruptAt;             // where the walk met a corrupt record, else kNone
  };
  W_Result iWalkScope(const iWalk** walk);

  static constexpr uint32_t kNone = UINT32_MAX;

  GUIB_StoreRegion m_Region{};
  uint32_t m_Used = 0;
  // The containers that were current before each one entered, innermost last (kNone: the
  // top level), as offsets into the block.
  std::vector<uint32_t> m_Scopes;
  // The walks made so far, by scope (its container's offset, kNone for the top level), so
  // that entering every container of a scope costs one walk of it, not one each. Any change
  // of the block drops them.
  std::map<uint32_t, iWalk> m_Walks;
  int m_Writing = 0;
  uint32_t m_OpenData = kNone;
  uint32_t m_Current = kNone;
};
