// CCat: the catalogue library's one class (skunkcmp.dll / libskunkcmp.so).
// The format and the rules of each member are in catalogue/FORMAT.md.
#pragma once

#if defined(_WIN32)
#if defined(SKUNKCMP_BUILD)
#define SKUNKCMP_API __declspec(dllexport)
#else
#define SKUNKCMP_API __declspec(dllimport)
#endif
#else
#define SKUNKCMP_API __attribute__((visibility("default")))
#endif

class SKUNKCMP_API CCat {
public:
    CCat();
    ~CCat();
    CCat(const CCat&) = delete;
    CCat& operator=(const CCat&) = delete;

    // Nonzero when the catalogue at the Windows path `path` is open.
    int Open(char* path);
    int GetFileCount();
    // Nonzero with *data and *size set to the entry's bytes, which stay the
    // catalogue's until FreeFile or Close; 0 with *data null otherwise.
    int LoadFile(int index, void** data, unsigned long* size);
    int FreeFile(int index);
    void Close();

private:
    struct State;
    State* state_;
};
