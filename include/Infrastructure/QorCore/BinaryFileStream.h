// BinaryFileStream.h - an unbuffered random-access file with separate read and write positions.
#pragma once

#include "Infrastructure/QorCore/BinaryStream.h"
#include "Infrastructure/QorCore/Mutex.h"

#include <atomic>
#include <string>

namespace Qor {
namespace Core {

// A file on disk read and written at two positions of its own: reads start at 0, writes at the end
// of the file until SetOutputPos moves them. Every write goes to the system at once. Before its
// write position, its length or its open state changes it flushes the filters above its output
// side; before its read position moves it makes the filters above its input side drop their
// buffered input. Names are Windows-form texts ("\" or "/" separators); a drive or UNC text has no
// file here. Errors are raised under "Qor.Core.BinaryFileStream": XIOFileNotOpen on a closed file,
// XIOWriteOnlyFile / XIOReadOnlyFile when the mode lacks the right, XIOBadFilePosition for a
// position outside the file, XIOSystemCallFailure (with the system's text as "SystemError") when
// the system fails. Thread-safe: one Mutex, taken after the locks of the filters above.
class QORCORE_API BinaryFileStream : public BinaryInputStream, public BinaryOutputStream {
public:
    static const unsigned int READ_MODE = 1;
    static const unsigned int WRITE_MODE = 2;
    static const unsigned int READ_WRITE_MODE = 3;

    enum EOpenBehavior : int {
        eOPEN_IF_EXISTS = 0,       // an existing file only
        eCREATE_IF_NOT_EXISTS = 1, // a file that does not exist yet
        eCREATE_ALWAYS = 2,        // create, or empty an existing file
        eOPEN_OR_CREATE = 3        // open, creating when missing; any other value acts the same
    };

    // The origin of an offset; both spellings name the same values.
    enum EMoveMethod : int {
        eMOVE_FROM_BEGIN = 0,
        eMOVE_FROM_CURRENT = 1, // the stream's own input or output position
        eMOVE_FROM_END = 2,
        eFROM_BEGIN = 0,
        eFROM_CURRENT = 1,
        eFROM_END = 2
    };

    // A closed stream with an empty name and mode 0.
    BinaryFileStream();
    // Open(name, mode, behavior); a failed open leaves the stream closed and raises nothing.
    BinaryFileStream(const std::string& name, unsigned int mode, EOpenBehavior behavior);
    // Closes the file; a flush failure of the filters above becomes the warning IOErrorDuringFlush.
    ~BinaryFileStream() override;

    // Closes an open file first (also when the new open fails), then opens `name` (mode bits 1
    // read, 2 write) only when it is a regular file and no other stream of this kind holds it in a
    // conflicting way (readers share; a writer, or an open that empties the file, excludes every
    // other). On success the name (as given) and mode are kept, the input position is 0 and the
    // output position the file size.
    bool Open(const std::string& name, unsigned int mode, EOpenBehavior behavior);
    // Both parts: CloseFile().
    void Close() override;
    bool IsOpen() const { return m_open.load(); }
    std::string GetFileName() const;

    // -1 when the system cannot tell.
    int64 GetFileSize();
    // Where the last transfer or SetFilePos left the file pointer this stream keeps.
    int64 GetCurrentPos();
    int64 GetInputPos() const;
    int64 GetOutputPos() const;
    // Move a position; return the position now in force. Moving the input position to where it
    // is does nothing; SetOutputPos always flushes the filters above first. A target outside the
    // file raises XIOBadFilePosition with the target (saturated to the int64 range when the offset
    // leads beyond it) and the file's size.
    int64 SetInputPos(int64 offset, EMoveMethod method);
    int64 SetOutputPos(int64 offset, EMoveMethod method);
    // Cuts the file short at the offset (never lengthens it); positions beyond the new end move to it.
    void SetEndOfFile(int64 offset, EMoveMethod method);

    // One transfer of at most `count` bytes at the input position: the bytes read, -1 at the end.
    int64 Read(void* buffer, int64 count) override;
    int Read() override;
    // False, leaving the input position at the end, when fewer than `count` bytes remain. Moves
    // like SetInputPos, the filters above dropping their buffered input.
    bool Skip(uint64 count) override;
    // The bytes from the input position to the end, 0 when the file was cut below it.
    uint64 AvailableBytes() override;
    void AcquireReadLocks(StreamLockSet& locks) override;

    // Writes all bytes at the output position; a failure leaves the position after the bytes
    // that were written.
    void Write(const void* buffer, uint64 count) override;
    void Write(unsigned char byte) override;
    // Raises XIOFileNotOpen on a closed file; otherwise nothing (writes are not buffered).
    void Flush() override;
    void AcquireWriteLocks(StreamLockSet& locks) override;

protected:
    // When open: flushes the filters above the output side (holding the chain's write locks) and
    // closes the file. A flush failure is rethrown after the file is closed.
    void CloseFile();
    // Moves the file pointer; false when the target lies before the start of the file. A target
    // beyond the int64 range raises XIOBadFilePosition (the target saturated, the file's size).
    bool SetFilePos(const int64& position, EMoveMethod method);

private:
    // The checks of an operation, under the lock: false when the raise returned.
    bool CheckOpen() const;
    // READ_MODE or WRITE_MODE: the right the operation needs.
    bool CheckMode(unsigned int right) const;
    int64 SizeOrRaise(const char* operation) const;
    void RaiseSystemFailure(const char* call, const char* operation) const;

    std::string m_name;
    unsigned int m_mode;
    std::atomic<bool> m_open;
    mutable Mutex m_mutex;
    int64 m_currentPos;
    int64 m_inputPos;
    int64 m_outputPos;
    int m_handle;
};

} // namespace Core
} // namespace Qor
