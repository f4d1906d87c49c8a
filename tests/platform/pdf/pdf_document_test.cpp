// The PDF component on its own: page sizes, the largest page, and libharu's failures.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pdf/pdf_document.h"

namespace {

using namespace cvx::platform::pdf;

// Writes finished documents to a temporary file and has qpdf describe them as JSON, so page sizes
// can be checked as text. The tests build documents through addPage and save, then cover refused
// pages and the pending path list, which is shared by the whole process.
std::string jsonOf(const std::vector<uint8_t>& pdf) {
    char name[] = "/tmp/cvx-pdf-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    FILE* f = fdopen(fd, "wb");
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
    std::string out;
    // Error output is merged in, so a qpdf complaint shows up in the failing test's message.
    if (FILE* p = popen(("qpdf --json '" + std::string(name) + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    std::remove(name);
    // Without whitespace the searches do not depend on how qpdf lays out its JSON.
    out.erase(
        std::remove_if(out.begin(), out.end(), [](char c) { return std::isspace(uint8_t(c)); }),
        out.end());
    return out;
}

TEST(PdfDocument, PageSidesBeyondTheLimitAreScaledUniformly) {
    const auto doc = newPdfDocument(PageLayout{}, SlideShow{});
    ASSERT_NE(doc, nullptr);
    const std::vector<uint8_t> wide(19960 * 2 * 3, 90), tall(1 * 4 * 3, 30);
    ASSERT_TRUE(doc->addPage(wide.data(), 19960, 2));
    ASSERT_TRUE(doc->addPage(tall.data(), 1, 4));
    std::vector<uint8_t> pdf;
    ASSERT_TRUE(doc->save(pdf));
    const std::string json = jsonOf(pdf);
    // 20000 x 42 units at 0.75 pt would be 15000 pt wide: scaled by 14400 / 15000.
    EXPECT_NE(json.find("\"/MediaBox\":[0,0,14400,30.24"), std::string::npos) << json;
    // The scale is per page: the second stays at 0.75 pt, (1 + 40) x 0.75 = 30.75 by (4 + 40) x
    // 0.75 = 33.
    EXPECT_NE(json.find("\"/MediaBox\":[0,0,30.75,33]"), std::string::npos);
}

TEST(PdfDocument, RefusedPagesFailTheDocument) {
    const std::vector<uint8_t> px(3 * 3 * 3, 1);
    {
        const auto doc = newPdfDocument(PageLayout{}, SlideShow{});
        ASSERT_NE(doc, nullptr);
        // Bad arguments are refused without spoiling the document: the valid page after them is
        // still accepted.
        EXPECT_FALSE(doc->addPage(nullptr, 3, 3));
        EXPECT_FALSE(doc->addPage(px.data(), 0, 3));
        EXPECT_TRUE(doc->addPage(px.data(), 3, 3));
    }
    // A page below the smallest size the library allows: its error is recorded, not thrown,
    // and the document then refuses to save.
    PageLayout tiny;
    // Three pixels without a border make a side of 0.03 pt.
    tiny.unitPoints = 0.01;
    tiny.border = 0;
    const auto doc = newPdfDocument(tiny, SlideShow{});
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->addPage(px.data(), 3, 3));
    // Filled beforehand to show that a failed save empties the output.
    std::vector<uint8_t> pdf{1, 2, 3};
    EXPECT_FALSE(doc->save(pdf));
    EXPECT_TRUE(pdf.empty());
}

TEST(PdfDocument, PendingListKeepsOrderUntilCleared) {
    // Drops whatever an earlier test left in the shared list.
    clearPendingDocument();
    ASSERT_TRUE(appendPendingPath("b"));
    ASSERT_TRUE(appendPendingPath("a"));
    EXPECT_FALSE(appendPendingPath(nullptr));
    // Set so that the clear below has a flag to reset as well as paths.
    pendingDocument().slideShow = true;
    EXPECT_EQ(pendingDocument().paths, (std::vector<std::string>{"b", "a"}));
    clearPendingDocument();
    EXPECT_TRUE(pendingDocument().paths.empty());
    EXPECT_FALSE(pendingDocument().slideShow);
}

} // namespace
