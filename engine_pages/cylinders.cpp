// The hottest and coldest EGT and CHT channels, renewed every engine pass, and
// the lookups into the cylinder map of the nine-cylinder radial engines.
#include "engine_pages/page.h"

namespace {

bool Radial() {
    const int32_t t = G_engineCfg.engineType;
    return t == ENGINE_M14_9EGT || t == ENGINE_M14_9CHT;
}
const int32_t* MapRow() { return G_cylMap[G_engineCfg.cylMap == 0 ? 0 : 1]; }
int32_t Clamp14(int32_t n) { return n < 0 ? 0 : (n > kThermocoupleCount ? kThermocoupleCount : n); }
int32_t NumEgt() { return Clamp14(G_engineCfg.numEgt); }
int32_t NumCht() {
    const int32_t n = G_engineCfg.numCht;
    return Radial() ? (n < 0 ? 0 : (n > kThermocoupleCount - NumEgt() ? kThermocoupleCount - NumEgt() : n))
                    : (n < 0 ? 0 : (n > 6 ? 6 : n));
}
int32_t Value(int32_t inst) { return G_instValue[inst].value; }

// Channel i (0-based) of the EGT or CHT list.
int32_t EgtChannel(int32_t i) { return Radial() ? MapRow()[i] : EGT_1 + i; }
int32_t ChtChannel(int32_t i) { return Radial() ? MapRow()[NumEgt() + i] : CHT_1 + i; }
int32_t EgtCount() { return Radial() ? NumEgt() : (NumEgt() > 6 ? 6 : NumEgt()); }

// Position of a channel in the map row between first and first + count, -1 when absent.
int32_t RowPosition(int32_t ch, int32_t first, int32_t count) {
    const int32_t* row = MapRow();
    for (int32_t i = first; i < first + count && i < kThermocoupleCount; ++i)
        if (row[i] == ch) return i;
    return -1;
}

}  // namespace

int32_t GetHottestEgt() {
    if (G_engineCfg.numEgt <= 0) return EGT_1;
    int32_t best = EGT_1;
    for (int32_t i = 0; i < EgtCount(); ++i) {
        const int32_t ch = EgtChannel(i);
        if (Value(ch) > Value(best)) best = ch;
    }
    return best;
}

int32_t GetColdestEgt() {
    const int32_t hottest = G_engineCfg.hottestEgt;
    const int32_t n = EgtCount();
    int32_t best = IsThermocouple(hottest) ? hottest : EGT_1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ch = EgtChannel(i);
        if (Value(ch) < Value(best)) best = ch;
    }
    if (best != hottest) return best;
    if (Radial()) {
        const int32_t pos = RowPosition(hottest, 0, n);
        if (pos < 0 || n == 0) return hottest;
        return MapRow()[(pos + 1) % n];
    }
    const int32_t next = hottest + 1;
    return next > EGT_1 + n - 1 || next < EGT_1 ? EGT_1 : next;
}

int32_t GetHottestCht() {
    const int32_t n = NumCht();
    int32_t best = Radial() ? MapRow()[NumEgt() < kThermocoupleCount ? NumEgt() : 0] : CHT_1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ch = ChtChannel(i);
        if (Value(ch) > Value(best)) best = ch;
    }
    return best;
}

int32_t GetColdestCht() {
    const int32_t hottest = G_engineCfg.hottestCht;
    const int32_t n = NumCht();
    int32_t best = IsThermocouple(hottest) ? hottest : CHT_1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ch = ChtChannel(i);
        if (Value(ch) < Value(best)) best = ch;
    }
    if (best != hottest) return best;
    if (Radial()) {
        const int32_t first = NumEgt();
        const int32_t pos = RowPosition(hottest, first, n);
        if (pos < 0 || n == 0) return hottest;
        return MapRow()[first + (pos - first + 1) % n];
    }
    const int32_t next = hottest + 1;
    return next > CHT_1 + n - 1 || next < CHT_1 ? CHT_1 : next;
}

int32_t CylMapSlot(int32_t ch) {
    if (!IsThermocouple(ch)) return 0;
    const int32_t numEgt = NumEgt();
    const int32_t pos = RowPosition(ch, 0, numEgt + NumCht());
    if (pos < 0) return 0;
    if (G_engineCfg.engineType == ENGINE_M14_9EGT) return pos < numEgt ? pos : 2 * (pos - numEgt);
    if (G_engineCfg.engineType == ENGINE_M14_9CHT) return pos < numEgt ? 2 * pos : pos - numEgt;
    return 0;
}

int32_t CylMapIsEgt(int32_t ch) {
    if (!IsThermocouple(ch)) return 0;
    return RowPosition(ch, 0, NumEgt()) >= 0 ? 1 : 0;
}
