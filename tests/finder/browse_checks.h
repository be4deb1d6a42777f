// What the browse-list tests share: a list run from its first call to its
// end, the count of open files, and a typed text in read-only memory that
// ends at the last byte of its page.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "finder/browse.h"

namespace ferrimo::test {

struct Entry {
    std::string text;
    uint32_t id = 0;
    bool operator==(const Entry&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Entry& e) { return out << '"' << e.text << "\" #" << e.id; }

// A list run from its first call to its end (or to maxCalls entries).
struct ListRun {
    int32_t end = 1;  // the result that ended it
    std::vector<Entry> entries;
    int32_t size = -99, select = -99, page = -99, pages = -99;
};

// Runs one list in a fresh context: call(context, page, size, select, id,
// text) is one call of it. Without a page the page output is null.
template <class Call>
ListRun RunBrowse(Call call, std::optional<int32_t> page = 0, int maxCalls = 30000) {
    BrowseListContext context;
    ResetBrowseList(&context);
    ListRun run;
    int32_t pageValue = page.value_or(-99);
    int32_t* pageOut = page ? &pageValue : nullptr;
    for (int i = 0; i <= maxCalls; ++i) {
        char text[kBrowseTextSize];
        uint32_t id = 0;
        const int32_t r = call(&context, pageOut, &run.size, &run.select, &id, text);
        if (i == 0) run.pages = context.pages;
        if (r != 1) {
            run.end = r;
            break;
        }
        run.entries.push_back({text, id});
    }
    run.page = pageValue;
    return run;
}

// The texts of a run's entries.
inline std::vector<std::string> Texts(const ListRun& run) {
    std::vector<std::string> out;
    for (const Entry& e : run.entries) out.push_back(e.text);
    return out;
}

// Files this process holds open.
inline int OpenFileCount() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// A text in read-only memory that ends at the last byte of its page; the
// page after it cannot be read.
class ReadOnlyText {
public:
    explicit ReadOnlyText(const std::string& text) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (!base_ || text.size() + 1 > page_) return;
        text_ = base_ + page_ - (text.size() + 1);
        std::memcpy(text_, text.c_str(), text.size() + 1);
        mprotect(base_, page_, PROT_READ);
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~ReadOnlyText() {
        if (base_) munmap(base_, 2 * page_);
    }
    ReadOnlyText(const ReadOnlyText&) = delete;
    ReadOnlyText& operator=(const ReadOnlyText&) = delete;
    const char* c_str() const { return text_; }

private:
    std::size_t page_ = 0;
    char* base_ = nullptr;
    char* text_ = nullptr;
};

}  // namespace ferrimo::test
