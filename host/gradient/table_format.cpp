// Colour tables of rows "r g b [a]" (commas, semicolons or spaces between),
// in 0..1 or, when any value exceeds 1 or a comment says "0..255", in 0..255; '#' starts a comment
// and a first line without numbers is a header. Any number of rows from 2 is resampled to the 256
// entries, 256 rows being taken as they are.
#include <algorithm>
#include <cmath>

#include "host/gradient/source.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {
constexpr std::size_t maxRows = 65536;
}

Result<Source> readTable(std::string_view text, const std::string &file) {
    if (isBinary(text)) return Error{file, "", "not a colour table: the file holds binary data"};
    std::vector<std::array<double, 4>> rows;
    std::size_t columns = 0;
    bool first = true, bytesStated = false;
    for (const Span &l : splitLines(text)) {
        std::string_view line = l.text;
        const std::size_t base = l.offset;
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            // A comment may say the scale, for tables whose values happen to stay within 0..1.
            if (line.find("0..255", hash) != std::string_view::npos) bytesStated = true;
            line = line.substr(0, hash);
        }
        const std::vector<Span> f = splitFields(line, base, ",;");
        if (f.empty()) continue;
        const bool header = first && !parseNumber(f[0].text);
        first = false;
        if (header) continue;
        if (f.size() != 3 && f.size() != 4)
            return errorAt(file, text, f[0].offset,
                           "a row has " + std::to_string(f.size()) + " values, not 3 or 4");
        if (columns != 0 && f.size() != columns)
            return errorAt(file, text, f[0].offset, "a row has a different number of values");
        columns = f.size();
        std::array<double, 4> row{0, 0, 0, -1};
        for (std::size_t k = 0; k < f.size(); ++k) {
            const std::optional<double> n = parseNumber(f[k].text);
            if (!n || *n < 0 || *n > 255)
                return errorAt(file, text, f[k].offset,
                               quotedInput(f[k].text) + " is not a value in 0..1 or 0..255");
            row[k] = *n;
        }
        if (rows.size() >= maxRows)
            return errorAt(file, text, f[0].offset,
                           "more than " + std::to_string(maxRows) + " rows");
        rows.push_back(row);
    }
    if (rows.size() < 2) return Error{file, "", "a colour table needs at least two rows"};
    double top = 0;
    for (const auto &row : rows)
        top = std::max({top, row[0], row[1], row[2], row[3]});
    const double scale = top > 1 || bytesStated ? 255 : 1;
    Source source;
    source.format = "csv";
    source.stopCount = rows.size();
    const auto rgba = [&](const std::array<double, 4> &row) {
        return Rgba{row[0] / scale, row[1] / scale, row[2] / scale,
                    columns == 4 ? row[3] / scale : 1};
    };
    const double last = static_cast<double>(rows.size() - 1);
    for (int e = 0; e < tableSize; ++e) {
        const double x = e / 255.0 * last;
        const auto i = static_cast<std::size_t>(std::min(std::floor(x), last - 1));
        const double w = x - static_cast<double>(i);
        const Rgba a = rgba(rows[i]), b = rgba(rows[i + 1]);
        source.samples[e] = rows.size() == tableSize
                                ? rgba(rows[static_cast<std::size_t>(e)])
                                : Rgba{a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w,
                                       a.b + (b.b - a.b) * w, a.a + (b.a - a.a) * w};
    }
    return source;
}

} // namespace tintaro::host::gradient
