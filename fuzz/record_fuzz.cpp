// The backup's record is a player's file like any other: whatever it holds,
// reading it names only files directly in the places a conversion writes,
// and what is written back from it reads back the same.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_prefix.h"
#include "installation/backup_record.h"
#include "installation/converted_theatre.h"

namespace {

bool Same(const installation::BackupRecord& a, const installation::BackupRecord& b) {
    const auto same = [](const std::vector<installation::RecordEntry>& x,
                         const std::vector<installation::RecordEntry>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].path != y[i].path || x[i].file != y[i].file || x[i].placed != y[i].placed)
                return false;
        return true;
    };
    return same(a.kept, b.kept) && same(a.originals, b.originals) && same(a.created, b.created) &&
           same(a.copied, b.copied) && same(a.outputs, b.outputs) && same(a.left, b.left) &&
           a.folders == b.folders && a.earlier == b.earlier && a.complete == b.complete &&
           a.undoing == b.undoing && a.undone == b.undone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string prefix = [] {
        const std::string p = MakeFuzzPrefix();
        std::filesystem::create_directories(p + "/drive_c/t/JF18/iraq/backup");
        return p;
    }();
    const std::string file = prefix + "/drive_c/t/JF18/iraq/backup/record.txt";
    WriteFuzzFile(file, data, size);
    const char* theatre = "C:\\t\\JF18\\iraq\\";
    installation::BackupRecord record;
    const installation::RecordRead read = installation::ReadRecordOf(theatre, &record);
    if ((read == installation::RecordRead::TooLarge) != (size > installation::kRecordLimit))
        std::abort();
    if (read != installation::RecordRead::Read) return 0;
    for (const auto* list : {&record.kept, &record.originals, &record.created, &record.copied,
                             &record.outputs, &record.left})
        for (const installation::RecordEntry& entry : *list)
            if (!installation::InConversionPlace(entry.path)) std::abort();
    // Written back and read again, it is the same record.
    if (!installation::WriteRecord(theatre, record)) std::abort();
    installation::BackupRecord again;
    if (installation::ReadRecordOf(theatre, &again) != installation::RecordRead::Read ||
        !Same(record, again))
        std::abort();
    // And the reading of the theatre that the swapper makes of it ends.
    (void)installation::CheckConvertedTheatre("C:\\t\\JF18\\");
    return 0;
}
