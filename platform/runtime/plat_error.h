#pragma once
// The result of every platform function: 0 for success, else one of the
// negative codes below. Game code tests only zero or non-zero; platform code
// tests particular codes where it matters.
#include <cstdint>

using PlatError = int32_t;

enum : PlatError {
  kPlatErrNone = 0,
  kPlatErrSystem = -7000,       // a system set-up step failed, or handle blocks are damaged
  kPlatErrUnhandled = -7001,    // a request the code does not handle
  kPlatErrFailed = -7002,       // refused or failed (locked handle, unpackable data)
  kPlatErrUnsupported = -7003,  // a packing method or pattern kind that is not supported
  kPlatErrNoMemory = -7004,     // memory or another resource ran out, or data above a limit
  kPlatErrBadRef = -7005,       // not a live directory reference or thread id
  kPlatErrCancelled = -7007,    // the user cancelled
  kPlatErrIO = -7200,           // any other file-system error, or a path too long
  kPlatErrBadName = -7201,      // a name that cannot be a path component
  kPlatErrNoPath = -7202,       // a folder or path does not exist
  kPlatErrNoFile = -7203,       // the file, entry, n-th item or volume does not exist
  kPlatErrExists = -7204,       // an item of that name already exists
  kPlatErrBadArchive = -7206,   // a damaged CHNK archive, or a non-empty stream to write one into
  kPlatErrBusy = -7208,         // the item is in use, or a folder is not empty
  kPlatErrDenied = -7209,       // reading or writing is not permitted
  kPlatErrEndOfFile = -7210,    // a read or position beyond the end of the data
  kPlatErrDiskFull = -7211,     // the disk is full
  kPlatErrNoVolume = -7212,     // the volume or device is not available
  kPlatErrTooManyOpen = -7213,  // too many open files
  kPlatErrFileTooLarge = -7214, // the file would grow past the largest size the system allows it
  kPlatErrOutside = -7215,      // the item lies inside a confined folder as text, but a link leads it out
  kPlatErrNameTooLong = -7216,  // a chosen name longer than the disk allows (255 bytes, as the disk holds it)
  kPlatErrGraphics = -7300,     // a graphics device call failed
  kPlatErrNotPicture = -7301,   // not a picture of a known format, or not the reader's format
  kPlatErrBadPicture = -7302,   // the picture data ends early or is damaged
  kPlatErrWorldLocked = -7305,  // an offscreen world cannot change while its pixels are locked
};
