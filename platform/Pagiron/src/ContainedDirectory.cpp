// MuPDF's HTML and EPUB readers find a document's images and style sheets through a folder
// archive (for a document read from a stream, the current folder). Pagiron links with
// --wrap=fz_open_directory, so every such archive is this one: a name resolves inside its
// folder or not at all, never to "..", an absolute path, a URL or a link leading out.

extern "C" {
#include <mupdf/fitz.h>
}

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool HasParentStep(const char* name) {
    for (const char* step = name;; ++step) {
        if (step[0] == '.' && step[1] == '.' && (step[2] == '/' || step[2] == '\0'))
            return true;
        step = std::strchr(step, '/');
        if (!step)
            return false;
    }
}

// The real path of `name` inside the folder into `resolved` (PATH_MAX bytes); false when it is
// outside or missing. Plain C throughout: its callers throw with fz_throw, a longjmp, which
// must find no C++ object alive to skip.
bool Resolve(const ContainedDirectory* dir, const char* name, char* resolved) {
    if (!name || !*name || *name == '/' || HasScheme(name) || HasParentStep(name))
        return false;
    char joined[PATH_MAX];
    const int length = std::snprintf(joined, sizeof joined, "%s/%s", dir->root, name);
    if (length < 0 || length >= int(sizeof joined) || !realpath(joined, resolved))
        return false;
    const size_t root = std::strlen(dir->root);
    return std::strncmp(resolved, dir->root, root) == 0 && resolved[root] == '/';
}

void ResolveOrThrow(fz_context* ctx, fz_archive* arch, const char* name, char* resolved) {
    if (!Resolve(reinterpret_cast<ContainedDirectory*>(arch), name, resolved))
        fz_throw(ctx, FZ_ERROR_GENERIC, "no entry '%s' inside the document's folder", name ? name : "");
}

void DropDirectory(fz_context* ctx, fz_archive* arch) {
    fz_free(ctx, reinterpret_cast<ContainedDirectory*>(arch)->root);
}

int HasEntry(fz_context*, fz_archive* arch, const char* name) {
    char path[PATH_MAX];
    struct stat info;
    return Resolve(reinterpret_cast<ContainedDirectory*>(arch), name, path) && stat(path, &info) == 0 &&
           S_ISREG(info.st_mode);
}

fz_buffer* ReadEntry(fz_context* ctx, fz_archive* arch, const char* name) {
    char path[PATH_MAX];
    ResolveOrThrow(ctx, arch, name, path);
    return fz_read_file(ctx, path);
}

fz_stream* OpenEntry(fz_context* ctx, fz_archive* arch, const char* name) {
    char path[PATH_MAX];
    ResolveOrThrow(ctx, arch, name, path);
    return fz_open_file(ctx, path);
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
    fz_try(ctx) dir->root = fz_strdup(ctx, std::strcmp(real, "/") == 0 ? "" : real);
    fz_catch(ctx) {
        fz_drop_archive(ctx, &dir->super);
        fz_rethrow(ctx);
    }
    return &dir->super;
}
