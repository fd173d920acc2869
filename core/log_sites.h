// Log lines that a lasting condition could repeat without end (a message
// refused on every arrival, a state checked on every pass). Each such site
// is named here with the number of times it is logged in a run; the site
// asks before it logs, and once its count is spent it says nothing more.
#pragma once
#include <cstdint>

enum LogSite : uint8_t {
    kLogSiteAhrsAidingSource,   // "WARNING: AHRS Aiding has no valid source"
    kLogSiteDispatchReads,      // "QXS_fileDispatch read N files"
    kLogSiteTisChecksum,        // "TRAFFIC: bgc"
    kLogSiteTruTrakStart,       // "INFO: TRUTRAK BOM error."
    kLogSiteTruTrakUnknown,     // "INFO: TRUTRAK Unknown NEMA msg recieved"
    kLogSiteTruTrakFields,      // "INFO: PTFSA message recieved with incorrect number of fields."
    kLogSiteTruTrakMode,        // "INFO: PTFSA Invalid Mode."
    kLogSiteCalUnknown,         // "QXSCAL UNKNOWN MSG" (another device's sentences on the port)
    kLogSiteCalInvalid,         // "QXSCAL INVALID MSG" (line noise)
    kLogSiteHitsIndexes,        // "DEBUG: HITS Indexes out of range"
    kLogSiteExecQueueFull,      // "WARNING: Exec Queue Full"
    kLogSiteKnobsAndButtons,    // "INFO: Knobs and Buttons in same packet"
    kLogSiteMetarFields,        // "WX: tmmwg", "WX: tmmcg", "WX: wmv" and the visibility fraction
    kLogSiteCount
};

struct LOG_SITE_LIMIT {
    LogSite site;
    uint16_t limit;  // lines logged in a run
};

constexpr LOG_SITE_LIMIT kLogSiteLimits[kLogSiteCount] = {
    {kLogSiteAhrsAidingSource, 5}, {kLogSiteDispatchReads, 5}, {kLogSiteTisChecksum, 5},
    {kLogSiteTruTrakStart, 5},     {kLogSiteTruTrakUnknown, 5}, {kLogSiteTruTrakFields, 5},
    {kLogSiteTruTrakMode, 5},      {kLogSiteCalUnknown, 5},    {kLogSiteCalInvalid, 5},
    {kLogSiteHitsIndexes, 5},
    {kLogSiteExecQueueFull, 5},    {kLogSiteKnobsAndButtons, 5}, {kLogSiteMetarFields, 5},
};

// 1 when the site may log this time (and counts it), 0 once its limit is
// reached. Safe from any thread.
int LogSiteDue(LogSite site);
// Lines the site has logged in this run.
uint32_t LogSiteCount(LogSite site);
// Back to a fresh run (tests).
void ResetLogSites();
