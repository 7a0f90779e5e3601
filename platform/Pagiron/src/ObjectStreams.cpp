#include "ObjectStreams.h"

#include <Foundation/DyLib.h>

#include <qpdf/qpdf-c.h>

#include <glog/logging.h>

namespace Zarvel::PDF::Core {
namespace {

// qpdf is loaded the first time a file is packed, not with the engine: with the libraries it
// needs it is a tenth of what the dynamic loader maps and relocates before the program's first
// line, and only saves use it.
struct Qpdf {
    Zarvel::Core::DyLib library;
    decltype(&qpdf_init) init = nullptr;
    decltype(&qpdf_silence_errors) silenceErrors = nullptr;
    decltype(&qpdf_set_suppress_warnings) suppressWarnings = nullptr;
    decltype(&qpdf_read_memory) readMemory = nullptr;
    decltype(&qpdf_init_write_memory) initWriteMemory = nullptr;
    decltype(&qpdf_set_object_stream_mode) setObjectStreamMode = nullptr;
    decltype(&qpdf_set_decode_level) setDecodeLevel = nullptr;
    decltype(&qpdf_write) write = nullptr;
    decltype(&qpdf_get_buffer) getBuffer = nullptr;
    decltype(&qpdf_get_buffer_length) getBufferLength = nullptr;
    decltype(&qpdf_cleanup) cleanup = nullptr;

    Qpdf() {
        library.OpenSystemWith(FOLVANE_QPDF_LIBRARY, "files are written without object streams",
                               &init, "qpdf_init", &silenceErrors, "qpdf_silence_errors",
                               &suppressWarnings, "qpdf_set_suppress_warnings", &readMemory, "qpdf_read_memory",
                               &initWriteMemory, "qpdf_init_write_memory", &setObjectStreamMode, "qpdf_set_object_stream_mode",
                               &setDecodeLevel, "qpdf_set_decode_level", &write, "qpdf_write",
                               &getBuffer, "qpdf_get_buffer", &getBufferLength, "qpdf_get_buffer_length",
                               &cleanup, "qpdf_cleanup");
    }
    bool Usable() const { return init != nullptr; }
};

// Loaded once, by the first save that packs, and kept for the rest of the run.
const Qpdf& TheQpdf() {
    static const Qpdf* qpdf = new Qpdf;
    return *qpdf;
}

}  // namespace

std::string PackObjectStreams(const char* pdf, size_t size) {
    const Qpdf& q = TheQpdf();
    if (!q.Usable())
        return {};
    qpdf_data qpdf = q.init();
    q.silenceErrors(qpdf);
    q.suppressWarnings(qpdf, QPDF_TRUE);
    std::string packed;
    if ((q.readMemory(qpdf, "document", pdf, size, nullptr) & QPDF_ERRORS) == 0 &&
        (q.initWriteMemory(qpdf) & QPDF_ERRORS) == 0) {
        q.setObjectStreamMode(qpdf, qpdf_o_generate);
        q.setDecodeLevel(qpdf, qpdf_dl_none);
        if ((q.write(qpdf) & QPDF_ERRORS) == 0 && q.getBuffer(qpdf))
            packed.assign(reinterpret_cast<const char*>(q.getBuffer(qpdf)), q.getBufferLength(qpdf));
    }
    if (packed.empty())
        LOG(WARNING) << "Cannot pack the objects of the file into object streams; it is written without";
    q.cleanup(&qpdf);
    return packed;
}

}  // namespace Zarvel::PDF::Core
