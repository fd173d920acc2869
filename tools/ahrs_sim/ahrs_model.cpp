/*
 * Holds what the unit models share: their output and log lines gather in two buffers until the
 * caller drains them, and a factory turns a model name and its options into a ready unit.
 */
#include "tools/ahrs_sim/ahrs_model.h"

#include <cstdarg>
#include <cstdio>

#include "tools/ahrs_sim/ahrs500_model.h"
#include "tools/ahrs_sim/dynon_model.h"
#include "tools/ahrs_sim/uu_model.h"
#include "tools/ahrs_sim/vn100_model.h"

namespace ahrssim {

std::string AhrsModel::Output() {
    std::string out;
    // Swapping with an empty string empties the buffer, so each byte is handed out once.
    out.swap(out_);
    return out;
}

std::vector<std::string> AhrsModel::TakeLog() {
    std::vector<std::string> log;
    log.swap(log_);
    return log;
}

void AhrsModel::Log(const char* fmt, ...) {
    char text[1024];
    // The prefix is the model's own time in seconds, 1500 ms showing as 1.500. Longer text is cut
    // to fit the buffer.
    const int n = snprintf(text, sizeof text, "%9.3f ", static_cast<double>(now_) / 1000.0);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text + n, sizeof text - static_cast<size_t>(n), fmt, ap);
    va_end(ap);
    log_.emplace_back(text);
}

// The first option a parser refuses ends the call with null, so the caller must test the result
// before using it.
std::unique_ptr<AhrsModel> MakeAhrsModel(std::string_view name, const std::vector<std::string>& options,
                                         std::string* error) {
    if (name == "vn100") {
        Vn100Options o;
        for (const std::string& a : options)
            if (!ParseVn100Option(a, &o, error)) return nullptr;
        return std::make_unique<Vn100>(o);
    }
    if (name == "dynon") return MakeDynon(options, error);
    if (name == "ahrs500") {
        Ahrs500Options o;
        for (const std::string& a : options)
            if (!ParseAhrs500Option(a, &o, error)) return nullptr;
        return std::make_unique<Ahrs500>(o);
    }
    if (name == "uu") {
        UuOptions o;
        for (const std::string& a : options)
            if (!ParseUuOption(a, &o, error)) return nullptr;
        return std::make_unique<Uu>(o);
    }
    *error = "unknown model: " + std::string(name);
    return nullptr;
}

}  // namespace ahrssim
