// DataStream.h - typed values in the library's binary encoding, written to and read from streams.
//
// The encoding is little-endian with no tags, alignment or framing: char, signed char, unsigned
// char and bool 1 byte (bool 0 or 1); short and unsigned short 2; int, unsigned int, long and
// unsigned long 4 (long is 32-bit in this format); float 4 and double 8 (IEEE 754 bits); int64 and
// uint64 8; std::string a 32-bit count of bytes, then the bytes; std::wstring a 32-bit count of
// UTF-16 code units, then each unit in 2 bytes (a character above U+FFFF is a surrogate pair).
// On Linux std::int64_t is long and takes the 4-byte long form: write 8-byte values as
// Qor::Core::int64 / uint64 (long long).
#pragma once

#include "Infrastructure/QorCore/BinaryStreamFilter.h"

#include <string>

namespace Qor {
namespace Core {

// Writes values into its target; each operator returns the stream so that calls chain. A long or
// unsigned long outside 32 bits, a string of more than 4294967295 units, a wide character above
// U+10FFFF and a wide high surrogate followed by a low one (which would read back as one character)
// raise InvalidParameter ("Qor.Core.DataOutputStream") and write nothing. A lone surrogate is
// written as it stands.
class QORCORE_API DataOutputStream : public BinaryOutputStreamFilter {
public:
    explicit DataOutputStream(BinaryOutputStream& target);

    // One Write(unsigned char) each.
    DataOutputStream& operator<<(char value);
    DataOutputStream& operator<<(signed char value);
    DataOutputStream& operator<<(unsigned char value);
    // One block write of the value's bytes each.
    DataOutputStream& operator<<(bool value);
    DataOutputStream& operator<<(short value);
    DataOutputStream& operator<<(unsigned short value);
    DataOutputStream& operator<<(int value);
    DataOutputStream& operator<<(unsigned int value);
    DataOutputStream& operator<<(long value);
    DataOutputStream& operator<<(unsigned long value);
    DataOutputStream& operator<<(float value);
    DataOutputStream& operator<<(double value);
    DataOutputStream& operator<<(int64 value);
    DataOutputStream& operator<<(uint64 value);
    // The count in one block write, then the characters in another (none for an empty string).
    DataOutputStream& operator<<(const std::string& value);
    DataOutputStream& operator<<(const std::wstring& value);
    // A character pointer would otherwise be written as a bool.
    DataOutputStream& operator<<(const char* value) = delete;
    DataOutputStream& operator<<(const wchar_t* value) = delete;

private:
    void WriteLittleEndian(uint64 value, unsigned int bytes);
};

// Reads values from its source. The end of the source before a value is complete raises
// XIOEndOfStream (bytes read, bytes requested; "Qor.Core.DataInputStream"; for a string, the bytes
// of its characters read and their whole count); the variable may then hold part of the bytes.
// Errors of the source pass through.
class QORCORE_API DataInputStream : public BinaryInputStreamFilter {
public:
    explicit DataInputStream(BinaryInputStream& source);

    // One Read() each; -1 or -2 raise XIOEndOfStream with 0 bytes of 1.
    DataInputStream& operator>>(char& value);
    DataInputStream& operator>>(signed char& value);
    DataInputStream& operator>>(unsigned char& value);
    // Any byte other than 0 reads as true.
    DataInputStream& operator>>(bool& value);
    DataInputStream& operator>>(short& value);
    DataInputStream& operator>>(unsigned short& value);
    DataInputStream& operator>>(int& value);
    DataInputStream& operator>>(unsigned int& value);
    // 4 bytes, sign-extended.
    DataInputStream& operator>>(long& value);
    // 4 bytes, zero-extended.
    DataInputStream& operator>>(unsigned long& value);
    DataInputStream& operator>>(float& value);
    DataInputStream& operator>>(double& value);
    DataInputStream& operator>>(int64& value);
    DataInputStream& operator>>(uint64& value);
    // Replaces the content. The characters are read in bounded blocks, so a corrupt count ends in
    // XIOEndOfStream at the real end of the source instead of a huge allocation. Valid surrogate
    // pairs of a wide string become one character; a lone surrogate is kept as it is.
    DataInputStream& operator>>(std::string& value);
    DataInputStream& operator>>(std::wstring& value);

    // Fills `buffer` with exactly `count` bytes or raises XIOEndOfStream; a source that returns no
    // byte for a request counts as ended.
    void ReadFully(void* buffer, uint64 count);

private:
    // ReadFully of `count` bytes that continue a read of `whole` bytes of which `before` are in:
    // the end of the source reports the whole read's numbers. False when the raise returned (while
    // the library unloads).
    bool ReadAll(void* buffer, uint64 count, uint64 before, uint64 whole);
    uint64 ReadLittleEndian(unsigned int bytes);
    int ReadByte();
    // Appends `bytes` bytes to `out`, block by block.
    void ReadBlocks(std::string& out, uint64 bytes);
};

} // namespace Core
} // namespace Qor
