/*
 * Lets readers test a stream before they trust a length found in it, and captures a writer's
 * output as a string. The checks build on each other: ReadShiftedName asks StreamBytesLeft, which
 * asks StreamIntact.
 */
#include "core/data/stream_checks.h"

#include <span>

#include "core/data/data_stream.h"
#include "core/data/movable_block.h"

bool StreamIntact(DataStream& stream) {
  return stream.GetError() == 0 && stream.GetPosition() <= stream.GetLength();
}

uint64_t StreamBytesLeft(DataStream& stream) {
  if (!StreamIntact(stream)) return 0;
  // Cannot wrap, because an intact stream's position is at most its length.
  return stream.GetLength() - stream.GetPosition();
}

bool ReadShiftedName(DataStream& stream, std::string& name, ShiftDirection direction) {
  name.clear();
  if (StreamBytesLeft(stream) < 1) return false;
  const uint8_t length = stream.ReadByte();
  // Tested before the string is sized and read; a length of 0 passes and gives an empty name.
  if (!StreamIntact(stream) || StreamBytesLeft(stream) < length) return false;
  name.assign(length, '\0');
  if (length != 0 && stream.ReadBytes(std::span(reinterpret_cast<uint8_t*>(name.data()), length)) != 0) {
    name.clear();
    return false;
  }
  if (!StreamIntact(stream)) return false;
  ShiftStringBytes(name, direction);
  return true;
}

std::string BytesWrittenBy(const std::function<void(DataStream&)>& write) {
  DataStream out;
  // The block grows in steps as it is written: the position is the end.
  MovableBlock block(16);
  out.AttachBlock(block, BlockOwnership::kTake);
  write(out);
  // The writer has to finish at its last byte: after a seek back, the bytes behind the position
  // are lost.
  const uint32_t length = out.GetPosition();
  std::string bytes(length, '\0');
  out.SetPosition(0);
  if (length != 0) out.ReadBytes(std::span(reinterpret_cast<uint8_t*>(bytes.data()), length));
  return bytes;
}
