// MuPDF's HTML and EPUB readers find a document's images and style sheets through a folder
// archive (for a document read from a stream, the current folder). Pagiron links with
// --wrap=fz_open_directory, so every such archive is this one: a name resolves inside its
// folder or not at all, never to "..", an absolute path, a URL or a link leading out.

extern "C" {
#include <mupdf/fitz.h>
}

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {

struct ContainedDirectory {
    fz_archive super;
    char* root;  // real path, without a trailing slash
};

bool HasScheme(const char* name) {
    if (!std::isalpha(static_cast<unsigned char>(*name)))
        return false;
    for (const char* c = name + 1; *c && *c != '/'; ++c) {
        if (*c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '+' && *c != '-' && *c != '.')
            return false;
    }
    return false;
}

bool HasParentStep(const std::string& name) {
    size_t begin = 0;
    while (begin <= name.size()) {
        const size_t end = std::min(name.find('/', begin), name.size());
        if (name.compare(begin, end - begin, "..") == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// The real path of `name` inside the folder; empty when it is outside or missing.
std::string Resolve(const ContainedDirectory* dir, const char* name) {
    if (!name || !*name || *name == '/' || HasScheme(name) || HasParentStep(name))
        return {};
    const std::string joined = std::string(dir->root) + "/" + name;
    char real[PATH_MAX];
    if (!realpath(joined.c_str(), real))
        return {};
    const std::string resolved(real);
    const std::string prefix = std::string(dir->root) + "/";
    if (resolved.compare(0, prefix.size(), prefix) != 0)
        return {};
    return resolved;
}

std::string ResolveOrThrow(fz_context* ctx, fz_archive* arch, const char* name) {
    const std::string path = Resolve(reinterpret_cast<ContainedDirectory*>(arch), name);
    if (path.empty())
        fz_throw(ctx, FZ_ERROR_GENERIC, "no entry '%s' inside the document's folder", name ? name : "");
    return path;
}

void DropDirectory(fz_context* ctx, fz_archive* arch) {
    fz_free(ctx, reinterpret_cast<ContainedDirectory*>(arch)->root);
}

int HasEntry(fz_context*, fz_archive* arch, const char* name) {
    const std::string path = Resolve(reinterpret_cast<ContainedDirectory*>(arch), name);
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

fz_buffer* ReadEntry(fz_context* ctx, fz_archive* arch, const char* name) {
    return fz_read_file(ctx, ResolveOrThrow(ctx, arch, name).c_str());
}

fz_stream* OpenEntry(fz_context* ctx, fz_archive* arch, const char* name) {
    return fz_open_file(ctx, ResolveOrThrow(ctx, arch, name).c_str());
}

}  // namespace

extern "C" fz_archive* __wrap_fz_open_directory(fz_context* ctx, const char* path) {
    char real[PATH_MAX];
    struct stat info;
    if (!path || !realpath(path, real) || stat(real, &info) != 0 || !S_ISDIR(info.st_mode))
        fz_throw(ctx, FZ_ERROR_GENERIC, "'%s' is not a directory", path ? path : "");
    ContainedDirectory* dir = fz_new_derived_archive(ctx, nullptr, ContainedDirectory);
    dir->super.format = "dir";
    dir->super.drop_archive = DropDirectory;
    dir->super.has_entry = HasEntry;
    dir->super.read_entry = ReadEntry;
    dir->super.open_entry = OpenEntry;
    fz_try(ctx) dir->root = fz_strdup(ctx, std::string(real) == "/" ? "" : real);
    fz_catch(ctx) {
        fz_drop_archive(ctx, &dir->super);
        fz_rethrow(ctx);
    }
    return &dir->super;
}
