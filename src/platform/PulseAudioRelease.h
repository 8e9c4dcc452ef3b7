// Taking down a client's stream and its connection to the sound server, in the order the server
// expects: the stream first, then the context it lives on. Both pointers are cleared.
#pragma once

#include <pulse/pulseaudio.h>

inline void releasePulseStream(pa_stream *&stream, pa_context *&context)
{
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
}
