#include "ObjectStreams.h"

#include <qpdf/qpdf-c.h>

#include <glog/logging.h>

namespace Zarvel::PDF::Core {

std::string PackObjectStreams(const char* pdf, size_t size) {
    qpdf_data qpdf = qpdf_init();
    qpdf_silence_errors(qpdf);
    qpdf_set_suppress_warnings(qpdf, QPDF_TRUE);
    std::string packed;
    if ((qpdf_read_memory(qpdf, "document", pdf, size, nullptr) & QPDF_ERRORS) == 0 &&
        (qpdf_init_write_memory(qpdf) & QPDF_ERRORS) == 0) {
        qpdf_set_object_stream_mode(qpdf, qpdf_o_generate);
        qpdf_set_decode_level(qpdf, qpdf_dl_none);
        if ((qpdf_write(qpdf) & QPDF_ERRORS) == 0 && qpdf_get_buffer(qpdf))
            packed.assign(reinterpret_cast<const char*>(qpdf_get_buffer(qpdf)), qpdf_get_buffer_length(qpdf));
    }
    if (packed.empty())
        LOG(WARNING) << "Cannot pack the objects of the file into object streams; it is written without";
    qpdf_cleanup(&qpdf);
    return packed;
}

}  // namespace Zarvel::PDF::Core
