// The embedded program block: its registration and zread, which inflates it for the lexer.
#include "packaging/embedded.h"

#include <zlib.h>

#include <cstring>

#include "interpreter/diagnostics.h"

namespace
{
// Null until a block is registered, which is how the functions below tell that the executable
// carries no program. Only the pointer is kept, so the block must outlive every read.
const embedded_program_block *registered;

// Inflation state, kept between the reads of one delivery.
struct inflation {
    z_stream stream{};
    bool started = false;
    bool finished = false; // isparsed: the program has been delivered (or found damaged)
    std::size_t produced = 0;
} state;

// Clearing started keeps a later finish or reset_zread from calling inflateEnd twice on the same
// stream.
void finish()
{
    if (state.started)
        inflateEnd(&state.stream);
    state.started = false;
    state.finished = true;
}

// Ends the delivery before reporting, so further zread calls return 0, the same value as at the
// normal end.
int damaged(const char *what)
{
    finish();
    errorf(eERROR, "the program carried by this executable is damaged: %s", what);
    return 0;
}
} // namespace

void register_embedded_program(const embedded_program_block *block)
{
    registered = block;
}

const embedded_program_block *embedded_program()
{
    return registered;
}

std::size_t embedded_program_head(char *buffer, std::size_t size)
{
    if (!registered)
        return 0;
    // A local stream keeps this peek from moving the position of a zread delivery.
    z_stream stream{};
    stream.next_in = const_cast<Bytef *>(registered->data);
    stream.avail_in = static_cast<uInt>(registered->size);
    if (inflateInit(&stream) != Z_OK)
        return 0;
    stream.next_out = reinterpret_cast<Bytef *>(buffer);
    stream.avail_out = static_cast<uInt>(size);
    // A damaged block gives what inflated before the damage; zread reports it later.
    inflate(&stream, Z_SYNC_FLUSH);
    // What inflate left unused is subtracted: with size 1024 and a 300-byte program, avail_out
    // ends at 724 and n is 300. No zero byte is added; the caller does that.
    const std::size_t n = size - stream.avail_out;
    inflateEnd(&stream);
    return n;
}

void reset_zread()
{
    if (state.started)
        inflateEnd(&state.stream);
    state = inflation{};
}

int zread(char *buffer, int max_size)
{
    if (!registered || state.finished || max_size <= 0)
        return 0;
    // The whole block is handed over once; later calls continue where inflate stopped and only
    // supply new output space.
    if (!state.started) {
        state.stream.next_in = const_cast<Bytef *>(registered->data);
        state.stream.avail_in = static_cast<uInt>(registered->size);
        if (inflateInit(&state.stream) != Z_OK)
            return damaged("it cannot be inflated");
        state.started = true;
    }
    state.stream.next_out = reinterpret_cast<Bytef *>(buffer);
    state.stream.avail_out = static_cast<uInt>(max_size);
    const int status = inflate(&state.stream, Z_NO_FLUSH);
    const std::size_t n = static_cast<std::size_t>(max_size) - state.stream.avail_out;
    state.produced += n;
    if (status == Z_BUF_ERROR && state.stream.avail_in == 0)
        return damaged("its data ends early");
    if (status != Z_OK && status != Z_STREAM_END)
        return damaged(state.stream.msg ? state.stream.msg : "its data is corrupt");
    // Checked on each call, so a chunk that passes the recorded length is never delivered.
    if (state.produced > registered->text_size)
        return damaged("it is longer than recorded");
    if (std::memchr(buffer, '\0', n))
        return damaged("it contains a zero byte");
    // The last chunk may be empty when the previous call filled its buffer exactly, so n == 0
    // means damage only before the stream end.
    if (status == Z_STREAM_END) {
        finish();
        if (state.produced != registered->text_size)
            return damaged("it is shorter than recorded");
    } else if (n == 0) {
        return damaged("its data ends early");
    }
    return static_cast<int>(n);
}
