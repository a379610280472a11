/*
 * Turns a list of resources into the bytes of a resource fork and back. Encode groups the entries
 * by type, measures them against the layout's limits, and only then writes, so that its casts to
 * narrower fields lose nothing. Decode works inwards from the header to the map, its type list,
 * the reference lists, and then names and data, checking each range before reading it. Both give
 * nothing, rather than a partial result, when a check fails. A type and id occur once in the list:
 * Add replaces, and Decode refuses duplicates.
 */
#include "platform/ResourceMap.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace platform {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}
// Overwrites four bytes that must already be there; it does not lengthen the vector.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// Big-endian reads from bytes it does not own, which must outlive it. The readers check nothing,
// so Has must have accepted the range first.
class TForkBytes {
public:
  explicit TForkBytes(std::span<const std::uint8_t> b) : mB(b) {}
  // Subtracts instead of adding, so that a huge offset or length cannot wrap round: of 10 bytes,
  // Has(8, 3) compares 3 with the 2 left and is false.
  bool Has(std::size_t at, std::size_t n) const { return at <= mB.size() && n <= mB.size() - at; }
  std::uint32_t U16(std::size_t at) const { return (std::uint32_t(mB[at]) << 8) | mB[at + 1]; }
  std::uint32_t U32(std::size_t at) const { return (U16(at) << 16) | U16(at + 2); }
  std::uint32_t U24(std::size_t at) const { return (std::uint32_t(mB[at]) << 16) | U16(at + 1); }
  std::span<const std::uint8_t> mB;
};

// Where Encode puts the data; Decode takes the start from the header instead.
constexpr std::size_t kDataStart = 256;

}  // namespace

// A replaced entry keeps its place in the list, and so its place in the encoded fork. Names are
// cut to 255 bytes because the layout stores their length in one byte.
void ResourceMap::Add(TResourceEntry entry) {
  if (entry.name.size() > 255) entry.name.resize(255);
  for (TResourceEntry& e : mEntries)
    if (e.type == entry.type && e.id == entry.id) {
      e = std::move(entry);
      return;
    }
  mEntries.push_back(std::move(entry));
}

// The pointer leads into the list itself, so a later Add may leave it dangling or change what it
// shows.
const TResourceEntry* ResourceMap::Find(FourCharCode type, std::int16_t id) const {
  for (const TResourceEntry& e : mEntries)
    if (e.type == type && e.id == id) return &e;
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> ResourceMap::Encode(std::string* why) const {
  auto refuse = [why](const std::string& text) -> std::optional<std::vector<std::uint8_t>> {
    if (why) *why = text;
    return std::nullopt;
  };
  std::vector<FourCharCode> types;
  for (const TResourceEntry& e : mEntries)
    if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
  // Each type's references must lie together, since the type list gives just a start and a count:
  // entries A1, B1, A2 become A1, A2, B1.
  std::vector<const TResourceEntry*> ordered;
  for (FourCharCode t : types)
    for (const TResourceEntry& e : mEntries)
      if (e.type == t) ordered.push_back(&e);

  // The fields' limits, checked before anything is laid out. Ids are distinct within a type, so
  // a type's count (stored less one in 16 bits) always fits.
  const std::size_t typeListOffset = 28;
  const std::size_t typeListBytes = 2 + 8 * types.size();
  const std::size_t refListBytes = 12 * ordered.size();
  // This sum is the name list's offset, the largest of the map's list offsets. With one type the
  // lists begin with 28 + 10 bytes, which leaves room for (65535 - 38) / 12 = 5458 resources.
  if (typeListOffset + typeListBytes + refListBytes > kMaxMapOffset)
    return refuse("a resource fork holds at most " +
                  std::to_string((kMaxMapOffset - typeListOffset - typeListBytes) / 12) + " resources of " +
                  std::to_string(types.size()) + " types, not " + std::to_string(ordered.size()));
  std::size_t dataBytes = 0, nameBytes = 0;
  for (const TResourceEntry* e : ordered) {
    // At this point dataBytes is the offset where this resource will start, and only that must fit
    // 24 bits; the last resource may run past the limit.
    if (dataBytes > kMaxDataOffset)
      return refuse("the resource data before the last resource take more than " + std::to_string(kMaxDataOffset) +
                    " bytes");
    if (e->data.size() > UINT32_MAX - 4) return refuse("a resource holds more than 4 GiB");
    dataBytes += 4 + e->data.size();
    if (!e->name.empty()) {
      if (nameBytes >= kMaxMapOffset)  // 0xFFFF itself stands for no name
        return refuse("the resource names take more than " + std::to_string(kMaxMapOffset) + " bytes");
      nameBytes += 1 + e->name.size();
    }
  }
  if (kDataStart + dataBytes + typeListOffset + typeListBytes + refListBytes + nameBytes > UINT32_MAX)
    return refuse("the resource fork would be larger than 4 GiB");

  std::vector<std::uint8_t> out(kDataStart, 0);
  out.reserve(kDataStart + dataBytes + typeListOffset + typeListBytes + refListBytes + nameBytes);
  // Runs parallel to ordered: entry k is where resource k's length field starts, counted from the
  // start of the data.
  std::vector<std::uint32_t> dataOffset;
  for (const TResourceEntry* e : ordered) {
    dataOffset.push_back(static_cast<std::uint32_t>(out.size() - kDataStart));
    Put32(out, static_cast<std::uint32_t>(e->data.size()));
    out.insert(out.end(), e->data.begin(), e->data.end());
  }
  const std::size_t dataLength = out.size() - kDataStart;
  const std::size_t mapStart = out.size();
  std::vector<std::uint8_t> map(16, 0);  // the header's copy
  Put32(map, 0);                         // next map
  Put16(map, 0);                         // file reference
  Put16(map, 0);                         // attributes
  Put16(map, static_cast<std::uint32_t>(typeListOffset));
  Put16(map, static_cast<std::uint32_t>(typeListOffset + typeListBytes + refListBytes));
  // Stored less one, so a map without types wraps to 0xFFFF, which Decode turns back into 0.
  Put16(map, static_cast<std::uint32_t>(types.size() - 1) & 0xFFFF);
  // With two types the list takes 18 bytes, so the first type's references start at 18; if it has
  // three resources, the second's start at 18 + 36 = 54.
  std::size_t refOffset = typeListBytes;  // from the type list's start
  for (FourCharCode t : types) {
    const auto count = static_cast<std::uint32_t>(
        std::count_if(ordered.begin(), ordered.end(), [t](const TResourceEntry* e) { return e->type == t; }));
    Put32(map, t);
    Put16(map, count - 1);
    Put16(map, static_cast<std::uint32_t>(refOffset));
    refOffset += 12 * count;
  }
  std::vector<std::uint8_t> names;
  // Follows the same order as the offsets just given to the types, so each group of references
  // lands where its type points.
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    const TResourceEntry* e = ordered[k];
    Put16(map, static_cast<std::uint16_t>(e->id));
    if (e->name.empty()) {
      Put16(map, 0xFFFF);
    } else {
      Put16(map, static_cast<std::uint32_t>(names.size()));
      names.push_back(static_cast<std::uint8_t>(e->name.size()));
      names.insert(names.end(), e->name.begin(), e->name.end());
    }
    map.push_back(e->attributes);
    // The 24-bit offset goes out as its high byte and then the low 16 bits: 0x012345 becomes 01,
    // 23 45.
    map.push_back(static_cast<std::uint8_t>(dataOffset[k] >> 16));
    Put16(map, dataOffset[k] & 0xFFFF);
    Put32(map, 0);  // handle
  }
  map.insert(map.end(), names.begin(), names.end());
  out.insert(out.end(), map.begin(), map.end());
  // The same 16 bytes head both the fork and the map. They are filled in last, when the map's
  // length is known.
  for (const std::size_t at : {std::size_t{0}, mapStart}) {
    Set32(out, at, static_cast<std::uint32_t>(kDataStart));
    Set32(out, at + 4, static_cast<std::uint32_t>(mapStart));
    Set32(out, at + 8, static_cast<std::uint32_t>(dataLength));
    Set32(out, at + 12, static_cast<std::uint32_t>(map.size()));
  }
  return out;
}

std::optional<ResourceMap> ResourceMap::Decode(std::span<const std::uint8_t> bytes, std::string* why,
                                               std::size_t maxResources) {
  auto refuse = [why](const std::string& text) -> std::optional<ResourceMap> {
    if (why) *why = text;
    return std::nullopt;
  };
  const TForkBytes b(bytes);
  if (!b.Has(0, 16)) return refuse("the resource fork is shorter than its header");
  const std::size_t dataStart = b.U32(0), mapStart = b.U32(4), dataLength = b.U32(8), mapLength = b.U32(12);
  // 30 bytes are the map's 28 fixed ones and the type count, so the two offsets read next are sure
  // to be there.
  if (!b.Has(dataStart, dataLength) || !b.Has(mapStart, mapLength) || mapLength < 30)
    return refuse("the resource fork's data or map lies outside it");
  const TForkBytes map(bytes.subspan(mapStart, mapLength));
  const std::size_t typeList = map.U16(24), nameList = map.U16(26);
  if (!map.Has(typeList, 2)) return refuse("the resource map's type list lies outside it");
  const std::size_t numTypes = (map.U16(typeList) + 1) & 0xFFFF;
  if (!map.Has(typeList + 2, 8 * numTypes)) return refuse("the resource map's type list is cut short");
  // The count first, before anything is read or kept: reference lists that several types share
  // make a small map list billions of resources. Lists of their own take 12 bytes a resource.
  std::size_t total = 0;
  for (std::size_t t = 0; t < numTypes; ++t) total += map.U16(typeList + 2 + 8 * t + 4) + 1;
  if (total > maxResources)
    return refuse("the resource fork lists " + std::to_string(total) + " resources, more than the " +
                  std::to_string(maxResources) + " it may hold");
  // Ten types sharing one list of 100 references claim 1000 resources, or 12000 bytes, from a map
  // of about 1300. Refusing here also bounds the reservation below.
  if (12 * total > mapLength)
    return refuse("the resource fork lists " + std::to_string(total) + " resources, more than its map holds");
  ResourceMap result;
  result.mEntries.reserve(total);
  std::size_t dataTaken = 0;
  for (std::size_t t = 0; t < numTypes; ++t) {
    const std::size_t at = typeList + 2 + 8 * t;
    const FourCharCode type = map.U32(at);
    const std::size_t count = map.U16(at + 4) + 1;
    // Reference lists are counted from the start of the type list, not of the map.
    const std::size_t refs = typeList + map.U16(at + 6);
    if (!map.Has(refs, 12 * count)) return refuse("a reference list lies outside the resource map");
    for (std::size_t r = 0; r < count; ++r) {
      const std::size_t ref = refs + 12 * r;
      TResourceEntry entry;
      entry.type = type;
      entry.id = static_cast<std::int16_t>(map.U16(ref));
      const std::uint32_t nameOffset = map.U16(ref + 2);
      entry.attributes = map.mB[ref + 4];
      const std::size_t offset = map.U24(ref + 5);
      if (nameOffset != 0xFFFF) {
        const std::size_t nameAt = nameList + nameOffset;
        // The length byte is checked before it is used to check the name itself; the order
        // matters.
        if (!map.Has(nameAt, 1) || !map.Has(nameAt + 1, map.mB[nameAt]))
          return refuse("a resource name lies outside the resource map");
        entry.name.assign(reinterpret_cast<const char*>(map.mB.data() + nameAt + 1), map.mB[nameAt]);
      }
      const TForkBytes data(bytes.subspan(dataStart, dataLength));
      if (!data.Has(offset, 4) || !data.Has(offset + 4, data.U32(offset)))
        return refuse("a resource's data lie outside the resource fork");
      // Each resource's data of their own: many references to one large block would make a
      // small fork take any amount of memory.
      dataTaken += 4 + std::size_t{data.U32(offset)};
      // Checked before copying, so the copies together never exceed the data area. Two references
      // to one 100-byte block in an area of 104 bytes add up to 208 and are refused.
      if (dataTaken > dataLength) return refuse("the resources' data overlap in the resource fork");
      const auto first = data.mB.begin() + static_cast<std::ptrdiff_t>(offset + 4);
      entry.data.assign(first, first + static_cast<std::ptrdiff_t>(data.U32(offset)));
      result.mEntries.push_back(std::move(entry));
    }
  }
  // Duplicates found by sorting, not by a search per resource.
  std::vector<std::uint64_t> keys;
  keys.reserve(result.mEntries.size());
  // Type and id are packed into one number. The id passes through 16 unsigned bits, since a
  // negative one would otherwise spread its sign over the type: type 1 with id -1 gives 0x1FFFF.
  for (const TResourceEntry& e : result.mEntries)
    keys.push_back((std::uint64_t{e.type} << 16) | static_cast<std::uint16_t>(e.id));
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
    return refuse("the resource fork holds a resource twice");
  return result;
}

}  // namespace platform
