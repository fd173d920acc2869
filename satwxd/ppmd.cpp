// PPMd variant I, revision 1: the decoding model (contexts with inherited
// statistics, secondary escape estimation, the unit sub-allocator with its
// restart, cut-off and freeze restorations) and the carry-less range decoder.
//
// The model lives in one heap handed in by the caller: a text area at the
// bottom (the raw symbols that later become contexts), units of 12 bytes
// above it. Contexts and states refer to each other by 32-bit offsets from
// the heap start, so a model is the same whatever address the heap has.
// Every rule below is one the encoder applies in the same order; a stream
// decodes only if each is followed to the bit.
#include "satwxd/ppmd.h"

#include <array>
#include <cstring>

// Decompresses one buffer per call: a three-byte header gives order, method and heap size, and the
// bytes after it drive a Decoder until the end mark, an error or a full output. Each DecodeSymbol
// starts in minContext_, narrows the range there and, on an escape, walks down the suffix links.
// The matching Update method then raises the frequencies and, through NextContext or UpdateModel,
// leaves minContext_ equal to maxContext_ for the next symbol. An allocation that returns nullptr
// travels up to UpdateModel, which hands the model to RestoreModel. PPMd_DecodeBuffer uses this
// one shared arena, so its calls must not overlap.
alignas(16) uint8_t G_ppmdArena[kPpmdArenaSize];

namespace {

// A frequency is raised by 4 before it is compared with this limit, so it can reach 128, and
// Rescale adds 4 more before halving. All of that still fits the uint8_t field.
constexpr unsigned kMaxFreq = 124;
constexpr unsigned kUnitSize = 12;
// The classes add up to 4 + 8 + 12 + 104 = 128 units, which is exactly the 1536 bytes that 256
// states of 6 bytes need.
constexpr unsigned kNumIndexes = 38;  // unit-size classes: 4 of step 1, 4 of 2, 4 of 3, 26 of 4
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
// Binary probabilities are counted out of 16384. The shift by 14 in DecodeSymbol has to stay equal
// to kIntBits + kPeriodBits.
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
// A live unit cannot show this value in its first four bytes: the flags of a context use only bits
// 0x1C, and the frequency in a statistics block stays far below 0xFF. The walks over neighbouring
// blocks depend on that.
constexpr uint32_t kEmptyNode = 0xFFFFFFFFu;
constexpr uint32_t kRangeTop = 1u << 24;
constexpr uint32_t kRangeBottom = 1u << 15;
constexpr unsigned kOrderBound = 9;  // cut-off keeps binary contexts up to this order
constexpr unsigned kMaxDepth = 64;   // longest suffix walk ever followed
constexpr uint32_t kPpmdSignature = 0x84ACAF8Fu;

// Callers may pass only the first three. kFrozen is set by RestoreModel once a kFreeze model has
// been frozen, and the tests for method_ > kFreeze mean just that state.
enum : unsigned { kRestart = 0, kCutOff = 1, kFreeze = 2, kFrozen = 3 };

constexpr uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
// Indexed by the top four bits of a 14-bit probability, so always 0 to 15. The less likely the
// symbol of a binary context was, the larger the escape share UpdateModel gives that context when
// it gains a second symbol.
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The constant tables of the model, made once at compile time.
struct Tables {
    uint8_t indexToUnits[kNumIndexes];
    // Indexed by units - 1 and rounded up to the class that holds them: 5 units give index 4,
    // whose blocks have 6 units.
    uint8_t unitsToIndex[128];
    uint8_t numStatsToBinIndex[256];  // binary-context column by the suffix's symbol count
    uint8_t quantised[260];           // counts 0..4 as they are, then ever wider steps
};

constexpr Tables MakeTables() {
    Tables t{};
    unsigned k = 0;
    for (unsigned i = 0; i < kNumIndexes; ++i) {
        // Classes 0 to 3 hold 1, 2, 3, 4 units, the next four 6, 8, 10, 12, then 15, 18, 21, 24,
        // and from index 12 on 28, 32 and so up to 128.
        unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
        for (; step > 0; --step) t.unitsToIndex[k++] = static_cast<uint8_t>(i);
        t.indexToUnits[i] = static_cast<uint8_t>(k);
    }
    // The values are even so that prevSuccess_ can fill bit 0 of the column. The index is the
    // numStats of the suffix, one less than its symbol count, so a suffix with two symbols gives
    // 2.
    t.numStatsToBinIndex[0] = 0;
    t.numStatsToBinIndex[1] = 2;
    for (unsigned i = 2; i < 11; ++i) t.numStatsToBinIndex[i] = 4;
    for (unsigned i = 11; i < 256; ++i) t.numStatsToBinIndex[i] = 6;
    unsigned i = 0;
    for (; i < 5; ++i) t.quantised[i] = static_cast<uint8_t>(i);
    // Each value lasts one index longer than the one before: 5 covers index 5, 6 covers 6 and 7, 7
    // covers 8 to 10. Index 195 gives 24 and index 256 gives 26, which are the last rows used in
    // binSumm_ and, after subtracting 3, in see_.
    unsigned value = i, left = 1;
    for (; i < 260; ++i) {
        t.quantised[i] = static_cast<uint8_t>(value);
        if (--left == 0) left = ++value - 4;
    }
    return t;
}
constexpr Tables kTables = MakeTables();

inline unsigned IndexToUnits(unsigned index) { return kTables.indexToUnits[index]; }
inline unsigned UnitsToIndex(unsigned units) { return kTables.unitsToIndex[units - 1]; }
inline uint32_t UnitsToBytes(unsigned units) { return units * kUnitSize; }

#pragma pack(push, 1)
// One symbol of a context: 6 bytes, the successor split in two halves so that
// a state needs only 2-byte alignment.
struct State {
    uint8_t symbol;
    uint8_t freq;
    uint16_t successorLow;
    uint16_t successorHigh;
};
#pragma pack(pop)
static_assert(sizeof(State) == 6);

// One context: 12 bytes, one unit. A binary context (numStats 0) keeps its
// one state in place of summFreq and stats.
struct Context {
    uint8_t numStats;  // symbols - 1
    uint8_t flags;     // 0x04 rescaled, 0x08 a symbol >= 0x40, 0x10 entered by a symbol >= 0x40
    uint16_t summFreq;
    uint32_t stats;
    uint32_t suffix;
};
static_assert(sizeof(Context) == kUnitSize);

// A free block of units, linked in the list of its size class.
struct FreeNode {
    // Lies over the first four bytes of a context or of a statistics block, so writing it destroys
    // what the unit held.
    uint32_t stamp;  // kEmptyNode while free
    uint32_t next;
    // GlueFreeBlocks sets 0 here for a block that has been joined to the one below it.
    uint32_t nu;     // units
};
static_assert(sizeof(FreeNode) == kUnitSize);

// Secondary escape estimation: a running mean of escape frequencies.
struct See {
    uint16_t summ;
    uint8_t shift;
    uint8_t count;
    // Takes the returned mean out of the sum; an escape later adds the whole frequency total back,
    // while a found symbol adds nothing. With summ 56 and shift 3 it returns 7 and leaves 49. The
    // result is at least 1, so an escape can always be coded.
    uint32_t Mean() {
        uint32_t r = summ >> shift;
        summ = static_cast<uint16_t>(summ - r);
        return r + (r == 0);
    }
    // Lengthens the averaging period in steps. From shift 3 and count 7, the seventh call doubles
    // summ, sets count to 24 and shift to 4; the next periods are 48, 96 and 192 calls, and at
    // shift 7 nothing changes any more.
    void Update() {
        if (shift < kPeriodBits && --count == 0) {
            summ = static_cast<uint16_t>(summ << 1);
            count = static_cast<uint8_t>(3u << shift++);
        }
    }
};

inline uint32_t Successor(const State* s) { return s->successorLow | (static_cast<uint32_t>(s->successorHigh) << 16); }
inline void SetSuccessor(State* s, uint32_t v) {
    s->successorLow = static_cast<uint16_t>(v & 0xFFFF);
    s->successorHigh = static_cast<uint16_t>(v >> 16);
}
// The state covers bytes 2 to 7, which are summFreq and stats, and leaves suffix alone. When a
// context changes between the two forms, one form must be copied out, or its pointer kept, before
// the other is written.
inline State* OneState(Context* c) { return reinterpret_cast<State*>(reinterpret_cast<uint8_t*>(c) + 2); }
inline void SwapStates(State* a, State* b) {
    State t = *a;
    *a = *b;
    *b = t;
}
inline void CopyUnits(void* dst, const void* src, unsigned units) { std::memmove(dst, src, UnitsToBytes(units)); }

// Holds both the model and the range decoder for one stream. The heap pointers keep the order
// base_, text_, unitsStart_, loUnit_, hiUnit_, and offset 0 serves as null for successors,
// suffixes and free lists. The heap belongs to the caller and must outlive the object.
class Decoder {
public:
    Decoder(uint8_t* heap, uint32_t size, unsigned maxOrder, unsigned method, const uint8_t* in, size_t inLen)
        : base_(heap), size_(size), maxOrder_(maxOrder), method_(method), in_(in), inEnd_(in + inLen) {
        std::memcpy(&dummySee_, &kPpmdSignature, sizeof dummySee_);  // never updated: shift is above the period
        RestartModel();
        code_ = 0;
        range_ = 0xFFFFFFFFu;
        low_ = 0;
        // The first four bytes fill code_ with the highest byte first. A shorter input sets
        // exhausted_ here already.
        for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | ReadByte();
    }

    // The next symbol, -1 at the end-of-data mark, -2 for a code outside
    // every range the model gives.
    int DecodeSymbol();
    bool InputExhausted() const { return exhausted_; }

private:
    // --- heap ---
    uint8_t* Ptr(uint32_t ref) const { return base_ + ref; }
    uint32_t Ref(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - base_); }
    Context* Ctx(uint32_t ref) const { return reinterpret_cast<Context*>(Ptr(ref)); }
    State* Stats(const Context* c) const { return reinterpret_cast<State*>(Ptr(c->stats)); }
    Context* Suffix(const Context* c) const { return Ctx(c->suffix); }
    FreeNode* Node(uint32_t ref) const { return reinterpret_cast<FreeNode*>(Ptr(ref)); }
    // Anything below unitsStart_ is a text position or the null offset 0, so a state without a
    // successor also counts as not leading to a context.
    bool IsContext(uint32_t successor) const { return Ptr(successor) >= unitsStart_; }
    // The state of sym in c (not binary); nullptr when the model lost it.
    State* FindState(const Context* c, uint8_t sym) const {
        State* s = Stats(c);
        for (unsigned k = 0; k <= c->numStats; ++k, ++s)
            if (s->symbol == sym) return s;
        return nullptr;
    }

    void InsertNode(void* p, unsigned index);
    void* RemoveNode(unsigned index);
    void SplitBlock(void* p, unsigned oldIndex, unsigned newIndex);
    void GlueFreeBlocks();
    void* AllocUnitsRare(unsigned index);
    void* AllocUnits(unsigned index);
    Context* AllocContext();
    void* ShrinkUnits(void* oldPtr, unsigned oldNU, unsigned newNU);
    void* MoveUnitsUp(void* oldPtr, unsigned nu);
    void FreeUnits(void* p, unsigned nu) { InsertNode(p, UnitsToIndex(nu)); }
    void SpecialFreeUnit(void* p);
    void ExpandTextArea();
    uint32_t UsedMemory() const;

    // --- model ---
    void RestartModel();
    void Refresh(Context* c, unsigned oldNU, unsigned scale);
    uint32_t CutOff(Context* c, unsigned order);
    uint32_t RemoveBinContexts(Context* c, unsigned order);
    void RestoreModel(Context* c1, Context* fSuccessor);
    Context* CreateSuccessors(bool skip, State* s1, Context* c);
    Context* ReduceOrder(State* s1, Context* c);
    void UpdateModel();
    void Rescale();
    void NextContext();
    void Update1();
    void Update1First();
    void Update2();
    void UpdateBin();
    See* MakeEscFreq(unsigned numMasked, uint32_t* escFreq);

    // --- range decoder ---
    uint32_t ReadByte() {
        if (in_ < inEnd_) return *in_++;
        exhausted_ = true;
        return 0;
    }
    // The coded count within total, or total when the range cannot split it.
    uint32_t Threshold(uint32_t total) {
        // Leaves range_ as the width of a single count, and Decode multiplies by it. Each Decode
        // therefore needs exactly one Threshold, or the shift of the binary branch, just before
        // it.
        range_ /= total;
        // Returning total puts the count outside every symbol and escape range, so the caller ends
        // with -2 instead of dividing by zero.
        if (range_ == 0) return total;
        return code_ / range_;
    }
    void Decode(uint32_t start, uint32_t size) {
        start *= range_;
        low_ += start;
        code_ -= start;
        range_ *= size;
        for (;;) {
            // While the top bytes of low_ and low_ + range_ agree, that byte is settled and is
            // shifted out. If they differ but the range has become small, the range is cut to end
            // at the next multiple of 0x8000: low_ 0x00FFF000 with range_ 0x2000 leaves 0x1000.
            // The encoder must make the same cut, so both stay in step without passing a carry.
            if ((low_ ^ (low_ + range_)) >= kRangeTop) {
                if (range_ >= kRangeBottom) break;
                range_ = (0u - low_) & (kRangeBottom - 1);
            }
            code_ = (code_ << 8) | ReadByte();
            range_ <<= 8;
            low_ <<= 8;
        }
    }

    uint8_t* base_;
    uint32_t size_;
    // The gap from loUnit_ to hiUnit_ has not been handed out since the last restart. Statistics
    // blocks take it from the bottom and contexts from the top, both in whole units, so the two
    // pointers meet exactly.
    uint8_t* loUnit_ = nullptr;
    uint8_t* hiUnit_ = nullptr;
    uint8_t* text_ = nullptr;
    uint8_t* unitsStart_ = nullptr;
    // Failed searches left before free blocks are joined again; 0 makes the next AllocUnitsRare
    // join them first.
    uint32_t glueCount_ = 0;
    uint32_t freeList_[kNumIndexes] = {};
    // Number of free blocks in each class, kept in step by InsertNode and RemoveNode. UsedMemory
    // relies on it.
    uint32_t stamps_[kNumIndexes] = {};

    Context* minContext_ = nullptr;
    // The longest context for the next symbol. minContext_ starts equal to it and moves down the
    // suffixes with each escape, so the contexts from here down to minContext_ are those that lack
    // the found symbol.
    Context* maxContext_ = nullptr;
    State* foundState_ = nullptr;
    // orderFall_ tells how far the current context lies below the full order: each escape raises
    // it and UpdateModel lowers it. At 0 a successor that is already a context can be followed
    // without changing the tree.
    unsigned orderFall_ = 0, initEsc_ = 0, prevSuccess_ = 0;
    unsigned maxOrder_;
    unsigned method_;
    int32_t runLength_ = 0, initRL_ = 0;
    See dummySee_{};
    See see_[24][32] = {};
    uint16_t binSumm_[25][64] = {};

    uint32_t range_ = 0, code_ = 0, low_ = 0;
    const uint8_t* in_;
    const uint8_t* inEnd_;
    bool exhausted_ = false;
};

// ---------------------------------------------------------------- sub-allocator

void Decoder::InsertNode(void* p, unsigned index) {
    auto* node = static_cast<FreeNode*>(p);
    node->stamp = kEmptyNode;
    node->next = freeList_[index];
    node->nu = IndexToUnits(index);
    freeList_[index] = Ref(p);
    stamps_[index]++;
}

// The list must not be empty; callers test freeList_[index] first.
void* Decoder::RemoveNode(unsigned index) {
    FreeNode* node = Node(freeList_[index]);
    freeList_[index] = node->next;
    stamps_[index]--;
    return node;
}

// The units of oldIndex's size at p keep newIndex's size; the rest is freed
// as one block, or as two when no size class fits it.
void Decoder::SplitBlock(void* p, unsigned oldIndex, unsigned newIndex) {
    unsigned nu = IndexToUnits(oldIndex) - IndexToUnits(newIndex);
    uint8_t* rest = static_cast<uint8_t*>(p) + UnitsToBytes(IndexToUnits(newIndex));
    unsigned i = UnitsToIndex(nu);
    // Class sizes lie at most 4 units apart, so what remains beyond the next smaller class is 1 to
    // 3 units, and for those the index is units - 1. Cutting 1 unit from 28 leaves 27: a block of
    // 24 and, above it, one of 3 with index 2.
    if (IndexToUnits(i) != nu) {
        unsigned k = IndexToUnits(--i);
        InsertNode(rest + UnitsToBytes(k), nu - k - 1);
    }
    InsertNode(rest, i);
}

// Joins neighbouring free blocks, then sorts them into the lists again.
void Decoder::GlueFreeBlocks() {
    uint32_t head = 0;
    uint32_t* prev = &head;
    glueCount_ = 1u << 13;
    // The counts start from zero because the second loop files every surviving block through
    // InsertNode, which counts it again.
    std::memset(stamps_, 0, sizeof stamps_);
    // A guard after the last unit taken from the bottom; the root context is
    // always the highest unit, so the walk needs no guard at the top.
    if (loUnit_ != hiUnit_) reinterpret_cast<FreeNode*>(loUnit_)->stamp = 0;

    for (unsigned i = 0; i < kNumIndexes; ++i) {
        uint32_t next = freeList_[i];
        freeList_[i] = 0;
        while (next != 0) {
            FreeNode* node = Node(next);
            // A block with nu 0 was joined to a lower neighbour found earlier. Its next link is
            // still good, so the walk goes on through it without adding it to the chain.
            if (node->nu != 0) {
                *prev = next;
                prev = &node->next;
                for (;;) {
                    FreeNode* node2 = node + node->nu;
                    // Stops at a unit in use, whose first word is not the free mark, at the guard,
                    // or at a block already joined.
                    if (node2->stamp != kEmptyNode || node2->nu == 0) break;
                    node->nu += node2->nu;
                    node2->nu = 0;
                }
            }
            next = node->next;
        }
    }
    *prev = 0;

    while (head != 0) {
        FreeNode* node = Node(head);
        // Must be read before InsertNode, which overwrites the link. A chained block can still
        // have nu 0, as a lower neighbour met later in the first loop may have taken it in.
        head = node->next;
        unsigned nu = node->nu;
        if (nu == 0) continue;
        // No class is larger than 128 units, so a longer run is cut into blocks of that size until
        // at most 128 units are left for the lookup.
        for (; nu > 128; nu -= 128, node += 128) InsertNode(node, kNumIndexes - 1);
        unsigned i = UnitsToIndex(nu);
        if (IndexToUnits(i) != nu) {
            unsigned k = IndexToUnits(--i);
            InsertNode(node + k, nu - k - 1);
        }
        InsertNode(node, i);
    }
}

void* Decoder::AllocUnitsRare(unsigned index) {
    if (glueCount_ == 0) {
        GlueFreeBlocks();
        if (freeList_[index] != 0) return RemoveNode(index);
    }
    unsigned i = index;
    // Takes the first larger block and splits it. When none is left, it lowers unitsStart_ into
    // the free room above the text. A nullptr from here is the sign that the heap is full and
    // makes UpdateModel restore the model.
    do {
        if (++i == kNumIndexes) {
            uint32_t numBytes = UnitsToBytes(IndexToUnits(index));
            glueCount_--;
            if (static_cast<uint32_t>(unitsStart_ - text_) > numBytes) {
                unitsStart_ -= numBytes;
                return unitsStart_;
            }
            return nullptr;
        }
    } while (freeList_[i] == 0);
    void* block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
}

inline void* Decoder::AllocUnits(unsigned index) {
    // The order of the sources matters: a freed block of the right size, then the untouched gap,
    // then the rare path. Block addresses decide when the heap runs full, so another order would
    // make the model restore itself at another symbol than the encoder does.
    if (freeList_[index] != 0) return RemoveNode(index);
    uint32_t numBytes = UnitsToBytes(IndexToUnits(index));
    if (numBytes <= static_cast<uint32_t>(hiUnit_ - loUnit_)) {
        void* block = loUnit_;
        loUnit_ += numBytes;
        return block;
    }
    return AllocUnitsRare(index);
}

inline Context* Decoder::AllocContext() {
    // Contexts prefer the top of the gap, unlike AllocUnits, which tries the free list first.
    if (hiUnit_ != loUnit_) {
        hiUnit_ -= kUnitSize;
        return reinterpret_cast<Context*>(hiUnit_);
    }
    if (freeList_[0] != 0) return static_cast<Context*>(RemoveNode(0));
    return static_cast<Context*>(AllocUnitsRare(0));
}

void* Decoder::ShrinkUnits(void* oldPtr, unsigned oldNU, unsigned newNU) {
    unsigned i0 = UnitsToIndex(oldNU);
    unsigned i1 = UnitsToIndex(newNU);
    if (i0 == i1) return oldPtr;
    // A free block of the smaller class is preferred to splitting, so the old block returns to its
    // list whole. The copy has to come before InsertNode writes into the old block.
    if (freeList_[i1] != 0) {
        void* p = RemoveNode(i1);
        CopyUnits(p, oldPtr, newNU);
        InsertNode(oldPtr, i0);
        return p;
    }
    SplitBlock(oldPtr, i0, i1);
    return oldPtr;
}

// Moves a block near the bottom of the units into a free block higher up, so
// that the text area can grow over the bottom.
void* Decoder::MoveUnitsUp(void* oldPtr, unsigned nu) {
    unsigned index = UnitsToIndex(nu);
    // Only blocks within 16 KiB of the bottom move, and only to a free block at a higher offset.
    // An empty list reads as offset 0, so this test also rejects it before RemoveNode.
    if (static_cast<uint8_t*>(oldPtr) > unitsStart_ + 16 * 1024 || Ref(oldPtr) > freeList_[index]) return oldPtr;
    void* p = RemoveNode(index);
    CopyUnits(p, oldPtr, nu);
    // A block that starts at unitsStart_ is not listed as free. Raising unitsStart_ past it gives
    // its room to the text at once.
    if (oldPtr != unitsStart_)
        InsertNode(oldPtr, index);
    else
        unitsStart_ += UnitsToBytes(IndexToUnits(index));
    return p;
}

void Decoder::SpecialFreeUnit(void* p) {
    if (p != unitsStart_)
        InsertNode(p, 0);
    else
        unitsStart_ += kUnitSize;
}

// Gives the free blocks at the bottom of the units to the text area.
void Decoder::ExpandTextArea() {
    uint32_t count[kNumIndexes] = {};
    // A guard that stops the walk at the untouched gap, whose old bytes could otherwise look like
    // a free block.
    if (loUnit_ != hiUnit_) reinterpret_cast<FreeNode*>(loUnit_)->stamp = 0;
    auto* node = reinterpret_cast<FreeNode*>(unitsStart_);
    // Stamp 0 marks each block of the free run at the bottom, and count says how many to expect
    // per class. The second loop needs both to unlink them from lists that are in no address
    // order.
    for (; node->stamp == kEmptyNode && node->nu != 0; node += node->nu) {
        node->stamp = 0;
        count[UnitsToIndex(node->nu)]++;
    }
    unitsStart_ = reinterpret_cast<uint8_t*>(node);

    for (unsigned i = 0; i < kNumIndexes; ++i) {
        uint32_t* next = &freeList_[i];
        while (count[i] != 0 && *next != 0) {
            FreeNode* n = Node(*next);
            while (n->stamp == 0) {
                *next = n->next;
                stamps_[i]--;
                if (--count[i] == 0 || *next == 0) break;
                n = Node(*next);
            }
            if (count[i] == 0 || *next == 0) break;
            next = &n->next;
        }
    }
}

uint32_t Decoder::UsedMemory() const {
    uint32_t units = 0;
    for (unsigned i = 0; i < kNumIndexes; ++i) units += stamps_[i] * IndexToUnits(i);
    // The gap, the room between the text and the units, and the listed free blocks are unused.
    // Text already written counts as used, so RestoreModel resets text_ before asking.
    return size_ - static_cast<uint32_t>(hiUnit_ - loUnit_) - static_cast<uint32_t>(unitsStart_ - text_) -
           UnitsToBytes(units);
}

// ---------------------------------------------------------------- model

void Decoder::RestartModel() {
    std::memset(freeList_, 0, sizeof freeList_);
    std::memset(stamps_, 0, sizeof stamps_);
    text_ = base_;
    hiUnit_ = text_ + size_;
    // About 7/8 of the heap goes to units and the rest to the text, rounded to whole units. For 1
    // MiB, 1048576 / 8 / 12 is 10922, times 7 * 12 gives 917448 bytes of units and leaves 131128
    // for the text.
    loUnit_ = unitsStart_ = hiUnit_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
    glueCount_ = 0;

    orderFall_ = maxOrder_;
    // Starts below zero: order 6 gives -7. The sign picks one half of the binary columns, so seven
    // counted successes in a row are needed to reach the other half.
    runLength_ = initRL_ = -static_cast<int32_t>(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
    prevSuccess_ = 0;

    hiUnit_ -= kUnitSize;
    minContext_ = maxContext_ = reinterpret_cast<Context*>(hiUnit_);
    // Suffix 0 marks the root and ends every walk down the suffixes. Its 256 symbols of frequency
    // 1 make a sum of 257, which leaves 1 for the escape that ends the data.
    minContext_->suffix = 0;
    minContext_->numStats = 255;
    minContext_->flags = 0;
    minContext_->summFreq = 256 + 1;
    foundState_ = reinterpret_cast<State*>(loUnit_);
    loUnit_ += UnitsToBytes(256 / 2);
    minContext_->stats = Ref(foundState_);
    for (unsigned i = 0; i < 256; ++i) {
        State* s = &foundState_[i];
        s->symbol = static_cast<uint8_t>(i);
        s->freq = 1;
        SetSuccessor(s, 0);
    }

    // On leaving the while loop, i is the number of table entries up to this row, so rows for
    // higher frequencies begin closer to certainty: row 0 divides the escape value by 2, row 1 by
    // 3.
    for (unsigned i = 0, m = 0; m < 25; ++m) {
        while (kTables.quantised[i] == m) ++i;
        for (unsigned k = 0; k < 8; ++k) {
            auto val = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 1));
            for (unsigned r = 0; r < 64; r += 8) binSumm_[m][k + r] = val;
        }
    }
    for (unsigned i = 0, m = 0; m < 24; ++m) {
        while (kTables.quantised[i + 3] == m + 3) ++i;
        for (unsigned k = 0; k < 32; ++k) {
            See& s = see_[m][k];
            s.shift = kPeriodBits - 4;
            // In row 0 the loop stops at i = 1, which gives (2 + 5) << 3 = 56, a first mean of 7.
            s.summ = static_cast<uint16_t>((2 * i + 5) << s.shift);
            s.count = 7;
        }
    }
}

// Shrinks a context's statistics after symbols were removed, halving the
// frequencies when scale is 1.
void Decoder::Refresh(Context* c, unsigned oldNU, unsigned scale) {
    unsigned i = c->numStats;
    auto* s = static_cast<State*>(ShrinkUnits(Stats(c), oldNU, (i + 2) >> 1));
    c->stats = Ref(s);
    // The 0x08 bit is rebuilt from the symbols that remain. The 0x04 bit survives only when scale
    // is 1.
    unsigned flags = (c->flags & (0x10 + 0x04 * scale)) + 0x08 * (s->symbol >= 0x40);
    // What summFreq holds beyond the sum of the frequencies is the escape share. It is separated
    // first, scaled in the same way and added back at the end. Halving rounds up, 5 to 3 and 1 to
    // 1, so no symbol is lost here.
    unsigned escFreq = c->summFreq - s->freq;
    s->freq = static_cast<uint8_t>((s->freq + scale) >> scale);
    unsigned sumFreq = s->freq;
    do {
        ++s;
        escFreq -= s->freq;
        s->freq = static_cast<uint8_t>((s->freq + scale) >> scale);
        sumFreq += s->freq;
        flags |= 0x08 * (s->symbol >= 0x40);
    } while (--i);
    c->summFreq = static_cast<uint16_t>(sumFreq + ((escFreq + scale) >> scale));
    c->flags = static_cast<uint8_t>(flags);
}

// Removes from the tree below c the states that lead only into the text
// area, and the binary contexts above the order bound that lead nowhere.
uint32_t Decoder::CutOff(Context* c, unsigned order) {
    if (c->numStats == 0) {
        State* s = OneState(c);
        // A successor in the text cannot stay, because RestoreModel has already set text_ back to
        // the heap start. A binary context with such a successor is freed whatever its order.
        if (IsContext(Successor(s))) {
            if (order < maxOrder_)
                SetSuccessor(s, CutOff(Ctx(Successor(s)), order + 1));
            else
                SetSuccessor(s, 0);
            if (Successor(s) != 0 || order <= kOrderBound) return Ref(c);
        }
        SpecialFreeUnit(c);
        return 0;
    }

    unsigned nu = (c->numStats + 2u) >> 1;
    // The block moves before any state is visited, since the recursive calls do not touch this
    // context and Stats is read again for each k.
    c->stats = Ref(MoveUnitsUp(Stats(c), nu));
    int last = c->numStats;
    // Going from the last state to the first means that the state swapped into slot k has already
    // been handled, so none is missed or visited twice.
    for (int k = c->numStats; k >= 0; --k) {
        State* s = Stats(c) + k;
        if (!IsContext(Successor(s))) {
            State* s2 = Stats(c) + last--;
            SetSuccessor(s, 0);
            SwapStates(s, s2);
        } else if (order < maxOrder_) {
            SetSuccessor(s, CutOff(Ctx(Successor(s)), order + 1));
        } else {
            SetSuccessor(s, 0);
        }
    }

    // The root at order 0 keeps all of its states even if none leads anywhere, which is why
    // RestoreModel can ignore the offset returned for it.
    if (last != c->numStats && order != 0) {
        c->numStats = static_cast<uint8_t>(last);
        State* s = Stats(c);
        if (last < 0) {
            FreeUnits(s, nu);
            SpecialFreeUnit(c);
            return 0;
        }
        if (last == 0) {
            c->flags = static_cast<uint8_t>((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *OneState(c) = *s;
            FreeUnits(s, nu);
            // A frequency from the larger context is scaled down to the range of a binary one: 29
            // becomes (29 + 11) >> 3 = 5.
            OneState(c)->freq = static_cast<uint8_t>((OneState(c)->freq + 11u) >> 3);
        } else {
            Refresh(c, nu, c->summFreq > 16 * static_cast<unsigned>(last));
        }
    }
    return Ref(c);
}

// Freezing: drops the successors into the text area and the binary
// contexts that no longer lead anywhere.
uint32_t Decoder::RemoveBinContexts(Context* c, unsigned order) {
    if (c->numStats == 0) {
        State* s = OneState(c);
        if (IsContext(Successor(s)) && order < maxOrder_)
            SetSuccessor(s, RemoveBinContexts(Ctx(Successor(s)), order + 1));
        else
            SetSuccessor(s, 0);
        // The suffix may have been freed already through another successor:
        // a freed unit reads as flags 0xFF.
        if (Successor(s) == 0 && (Suffix(c)->numStats == 0 || Suffix(c)->flags == 0xFF)) {
            FreeUnits(c, 1);
            return 0;
        }
        return Ref(c);
    }
    // Unlike CutOff, this takes no state out of a context with statistics: only the successors
    // change, and the context itself always stays.
    for (int k = c->numStats; k >= 0; --k) {
        State* s = Stats(c) + k;
        if (IsContext(Successor(s)) && order < maxOrder_)
            SetSuccessor(s, RemoveBinContexts(Ctx(Successor(s)), order + 1));
        else
            SetSuccessor(s, 0);
    }
    return Ref(c);
}

// The heap is full: undoes the half-made update from maxContext_ down to c1,
// then restarts, cuts off or freezes the model by the method.
void Decoder::RestoreModel(Context* c1, Context* fSuccessor) {
    text_ = base_;
    Context* c = maxContext_;
    // These contexts, down to but not including c1, already hold the new symbol as their last
    // state, so lowering numStats takes it off again. c1 is the one whose allocation failed and is
    // still unchanged.
    for (; c != c1; c = Suffix(c)) {
        if (--c->numStats == 0) {
            State* s = Stats(c);
            c->flags = static_cast<uint8_t>((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *OneState(c) = *s;
            // Two states fill one unit, so the block to give back is a single unit. s was taken
            // before the state was written over stats.
            SpecialFreeUnit(s);
            OneState(c)->freq = static_cast<uint8_t>((OneState(c)->freq + 11u) >> 3);
        } else {
            // numStats is already lowered, so the block held numStats + 2 states, which is
            // (numStats + 3) >> 1 units.
            Refresh(c, (c->numStats + 3u) >> 1, 0);
        }
    }
    // These contexts never received the symbol. They only become readier to escape: a binary one
    // loses half its frequency, the others gain 4 in summFreq.
    for (; c != minContext_; c = Suffix(c)) {
        if (c->numStats == 0) {
            OneState(c)->freq = static_cast<uint8_t>(OneState(c)->freq - (OneState(c)->freq >> 1));
        } else {
            c->summFreq = static_cast<uint16_t>(c->summFreq + 4);
            if (c->summFreq > 128 + 4u * c->numStats) Refresh(c, (c->numStats + 2u) >> 1, 1);
        }
    }

    if (method_ > kFreeze) {
        // Frozen: the model only goes on to the found successor.
        if (fSuccessor != nullptr && reinterpret_cast<uint8_t*>(fSuccessor) >= unitsStart_) {
            maxContext_ = fSuccessor;
        } else {
            while (maxContext_->suffix != 0) maxContext_ = Suffix(maxContext_);
        }
        glueCount_ += !(stamps_[1] & 1);
    } else if (method_ == kFreeze) {
        while (maxContext_->suffix != 0) maxContext_ = Suffix(maxContext_);
        RemoveBinContexts(maxContext_, 0);
        method_ = kFrozen;
        glueCount_ = 0;
        // The model goes on from the root, so the distance to the full order is at its largest
        // again.
        orderFall_ = maxOrder_;
    } else if (method_ == kRestart || UsedMemory() < (size_ >> 1)) {
        // The cut-off method comes here too when less than half of the heap is in use, because
        // pruning would then gain little.
        RestartModel();
    } else {
        while (maxContext_->suffix != 0) maxContext_ = Suffix(maxContext_);
        // One pass can leave contexts that lose their last successor only in the next, so pruning
        // repeats until at most 3/4 of the heap is used, 786432 bytes for 1 MiB.
        do {
            CutOff(maxContext_, 0);
            ExpandTextArea();
        } while (UsedMemory() > 3 * (size_ >> 2));
        glueCount_ = 0;
        orderFall_ = maxOrder_;
    }
}

// Makes the contexts that the found symbol's text successor stands for: one
// new binary context per suffix level whose state still points into the text.
Context* Decoder::CreateSuccessors(bool skip, State* s1, Context* c) {
    const uint32_t upBranch = Successor(foundState_);
    State* ps[kMaxDepth + 1];
    unsigned numPs = 0;
    // With skip set, the caller writes the successor of foundState_ itself.
    if (!skip) ps[numPs++] = foundState_;

    const uint8_t sym = foundState_->symbol;
    while (c->suffix != 0) {
        c = Suffix(c);
        State* s;
        // s1 is the state UpdateModel has already found and raised in the first suffix. Using it
        // saves the search and keeps its frequency from being raised twice.
        if (s1 != nullptr) {
            s = s1;
            s1 = nullptr;
        } else if (c->numStats != 0) {
            s = FindState(c, sym);
            if (s == nullptr) return nullptr;
            if (s->freq < kMaxFreq - 9) {
                s->freq++;
                c->summFreq++;
            }
        } else {
            s = OneState(c);
            s->freq = static_cast<uint8_t>(s->freq + ((Suffix(c)->numStats == 0) & (s->freq < 24)));
        }
        uint32_t successor = Successor(s);
        // A state with another successor already leads to a real context. That context becomes the
        // suffix of the new ones, and it is the result itself if none has to be made.
        if (successor != upBranch) {
            c = Ctx(successor);
            if (numPs == 0) return c;
            break;
        }
        if (numPs == kMaxDepth) return nullptr;
        ps[numPs++] = s;
    }

    // The state shared by all the new contexts: the symbol at the text position and, as successor,
    // the position after it. For offset 100 this is the byte at 100 with successor 101.
    State upState;
    upState.symbol = *Ptr(upBranch);
    SetSuccessor(&upState, upBranch + 1);
    const uint8_t flags = static_cast<uint8_t>(0x10 * (sym >= 0x40) + 0x08 * (upState.symbol >= 0x40));
    if (c->numStats == 0) {
        upState.freq = OneState(c)->freq;
    } else {
        State* s = FindState(c, upState.symbol);
        if (s == nullptr) return nullptr;
        // Turns the symbol's share in c into a small starting frequency. With freq 5, numStats 3
        // and summFreq 20, cf is 4 and s0 is 13; 8 <= 13 and 20 > 13 give 2. With freq 21 and
        // summFreq 30, cf is 20 and s0 is 7, and 31 / 7 = 4 gives 5.
        uint32_t cf = s->freq - 1u;
        uint32_t s0 = c->summFreq - c->numStats - cf;
        uint32_t f;
        if (2 * cf <= s0)
            f = 5 * cf > s0;
        else
            f = s0 != 0 ? (cf + 2 * s0 - 3) / s0 : cf;
        upState.freq = static_cast<uint8_t>(1 + f);
    }

    // Works from the shortest context to the longest, so each new one finds its suffix ready. A
    // state is pointed at its context only after that context is filled in.
    do {
        Context* c1 = AllocContext();
        if (c1 == nullptr) return nullptr;
        c1->numStats = 0;
        c1->flags = flags;
        *OneState(c1) = upState;
        c1->suffix = Ref(c);
        SetSuccessor(ps[--numPs], Ref(c1));
        c = c1;
    } while (numPs != 0);
    return c;
}

// The found state had no successor: points it (and the suffix states without
// one) at the text, and finds the context of the first suffix that has one.
Context* Decoder::ReduceOrder(State* s1, Context* c) {
    State* s = nullptr;
    Context* c1 = c;
    // text_ has already moved past the found symbol, so this is the position of the symbol to
    // come.
    const uint32_t upBranch = Ref(text_);
    const uint8_t sym = foundState_->symbol;
    State* ps[kMaxDepth + 1];
    unsigned numPs = 0;
    ps[numPs++] = foundState_;
    SetSuccessor(foundState_, upBranch);
    orderFall_++;

    for (;;) {
        if (s1 != nullptr) {
            c = Suffix(c);
            s = s1;
            s1 = nullptr;
        } else {
            if (c->suffix == 0) {
                if (method_ > kFreeze) {
                    do {
                        SetSuccessor(ps[--numPs], Ref(c));
                    } while (numPs != 0);
                    // In a frozen model no state may keep a text position. The orderFall_ of 1
                    // makes the decrement in UpdateModel reach 0, so the new states there receive
                    // the context as successor.
                    text_ = base_ + 1;
                    orderFall_ = 1;
                }
                return c;
            }
            c = Suffix(c);
            if (c->numStats != 0) {
                s = FindState(c, sym);
                if (s == nullptr) return nullptr;
                if (s->freq < kMaxFreq - 9) {
                    s->freq += 2;
                    c->summFreq += 2;
                }
            } else {
                s = OneState(c);
                if (s->freq < 32) s->freq++;
            }
        }
        if (Successor(s) != 0) break;
        if (numPs == kMaxDepth) return nullptr;
        ps[numPs++] = s;
        SetSuccessor(s, upBranch);
        orderFall_++;
    }

    if (method_ > kFreeze) {
        c = Ctx(Successor(s));
        do {
            SetSuccessor(ps[--numPs], Ref(c));
        } while (numPs != 0);
        text_ = base_ + 1;
        orderFall_ = 1;
        return c;
    }
    // The suffix state has a successor, but only in the text. CreateSuccessors works on
    // foundState_, so that is switched to s for the call and put back afterwards.
    if (Successor(s) <= upBranch) {
        State* saved = foundState_;
        foundState_ = s;
        Context* successor = CreateSuccessors(false, nullptr, c);
        SetSuccessor(s, successor == nullptr ? 0 : Ref(successor));
        foundState_ = saved;
    }
    if (orderFall_ == 1 && c1 == maxContext_) {
        SetSuccessor(foundState_, Successor(s));
        // The found state now leads to a context, so the byte just written is not needed.
        // UpdateModel takes it back only when maxContext_ and minContext_ differ, so it is not
        // removed twice.
        text_--;
    }
    if (Successor(s) == 0) return nullptr;
    return Ctx(Successor(s));
}

// Adds the found symbol to every context from maxContext_ down to the one it
// was found in, and moves to the context that follows it.
void Decoder::UpdateModel() {
    // These copies are taken first because the calls below change the successor of foundState_,
    // and the loop at the end needs the old frequency.
    uint32_t fSuccessor = Successor(foundState_);
    const unsigned fFreq = foundState_->freq;
    const uint8_t fSymbol = foundState_->symbol;
    State* s = nullptr;

    if (fFreq < kMaxFreq / 4 && minContext_->suffix != 0) {
        Context* c = Suffix(minContext_);
        if (c->numStats == 0) {
            s = OneState(c);
            if (s->freq < 32) s->freq++;
        } else {
            s = FindState(c, fSymbol);
            if (s != nullptr) {
                // Keeps the suffix's states roughly in falling order, so that likely symbols are
                // found early. The first state has nothing before it to swap with.
                if (s != Stats(c) && s[0].freq >= s[-1].freq) {
                    SwapStates(&s[0], &s[-1]);
                    --s;
                }
                if (s->freq < kMaxFreq - 9) {
                    s->freq += 2;
                    c->summFreq += 2;
                }
            }
        }
    }

    Context* c = maxContext_;
    // At full order with a known text successor no new symbol is recorded; only the contexts the
    // successor stands for are made.
    if (orderFall_ == 0 && fSuccessor != 0) {
        Context* cs = CreateSuccessors(true, s, minContext_);
        if (cs == nullptr) {
            SetSuccessor(foundState_, 0);
            RestoreModel(c, fSuccessor != 0 ? Ctx(fSuccessor) : nullptr);
        } else {
            SetSuccessor(foundState_, Ref(cs));
            maxContext_ = cs;
        }
        return;
    }

    *text_++ = fSymbol;
    // Taken after the increment, so a text position is at least 1 and cannot be mistaken for the
    // null successor.
    uint32_t successor = Ref(text_);
    if (text_ >= unitsStart_) {
        RestoreModel(c, fSuccessor != 0 ? Ctx(fSuccessor) : nullptr);
        return;
    }

    if (fSuccessor == 0) {
        Context* cs = ReduceOrder(s, minContext_);
        if (cs == nullptr) {
            RestoreModel(c, nullptr);
            return;
        }
        fSuccessor = Ref(cs);
    } else if (!IsContext(fSuccessor)) {
        Context* cs = CreateSuccessors(false, s, minContext_);
        if (cs == nullptr) {
            RestoreModel(c, nullptr);
            return;
        }
        fSuccessor = Ref(cs);
    }

    // At full order the new states can point to a real context, so the text byte is not needed.
    // Otherwise they get the text position, and CreateSuccessors turns it into contexts when it is
    // met again.
    if (--orderFall_ == 0) {
        successor = fSuccessor;
        text_ -= (maxContext_ != minContext_);
    } else if (method_ > kFreeze) {
        successor = fSuccessor;
        text_ = base_;
        orderFall_ = 0;
    }

    const unsigned ns = minContext_->numStats;
    const uint32_t s0 = minContext_->summFreq - ns - fFreq;
    const uint8_t flag = static_cast<uint8_t>(0x08 * (fSymbol >= 0x40));

    // minContext_ is left out because it already holds the symbol.
    for (; c != minContext_; c = Suffix(c)) {
        const unsigned ns1 = c->numStats;
        if (ns1 != 0) {
            // An odd ns1 means the block is exactly full: with ns1 3, four states fill 2 units and
            // the fifth needs a third. The block moves only if the class changes, so going from 5
            // to 6 units costs nothing.
            if ((ns1 & 1) != 0) {
                // The statistics grow by one unit every second symbol.
                const unsigned oldNU = (ns1 + 1) >> 1;
                const unsigned i = UnitsToIndex(oldNU);
                if (i != UnitsToIndex(oldNU + 1)) {
                    void* p = AllocUnits(i + 1);
                    if (p == nullptr) {
                        RestoreModel(c, fSuccessor != 0 ? Ctx(fSuccessor) : nullptr);
                        return;
                    }
                    void* oldPtr = Stats(c);
                    CopyUnits(p, oldPtr, oldNU);
                    InsertNode(oldPtr, i);
                    c->stats = Ref(p);
                }
            }
            c->summFreq = static_cast<uint16_t>(c->summFreq + (3 * ns1 + 1 < ns));
        } else {
            auto* s2 = static_cast<State*>(AllocUnits(0));
            if (s2 == nullptr) {
                RestoreModel(c, fSuccessor != 0 ? Ctx(fSuccessor) : nullptr);
                return;
            }
            *s2 = *OneState(c);
            // Must follow the copy of the single state, which lies partly under this field.
            c->stats = Ref(s2);
            // A frequency below 30 is doubled, 10 to 20; a higher one becomes 120, just under the
            // limit.
            if (s2->freq < kMaxFreq / 4 - 1)
                s2->freq = static_cast<uint8_t>(s2->freq << 1);
            else
                s2->freq = kMaxFreq - 4;
            c->summFreq = static_cast<uint16_t>(s2->freq + initEsc_ + (ns > 2));
        }

        // Estimates the new symbol's frequency from its share in minContext_. With fFreq 10,
        // summFreq 20 and s0 30, cf is 520 and sf is 50, so the frequency is 4 + 1 = 5 and the sum
        // 25. With fFreq 2, cf is 104, the frequency is 2, and the sum still grows by 4, which
        // leaves 2 more for the escape.
        uint32_t cf = 2 * fFreq * (c->summFreq + 6u);
        const uint32_t sf = s0 + c->summFreq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            c->summFreq = static_cast<uint16_t>(c->summFreq + 4);
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            c->summFreq = static_cast<uint16_t>(c->summFreq + cf);
        }
        // Written behind the last state, with numStats raised at the very end. A context whose
        // allocation failed above is therefore still whole when RestoreModel sees it.
        State* s2 = Stats(c) + ns1 + 1;
        SetSuccessor(s2, successor);
        s2->symbol = fSymbol;
        s2->freq = static_cast<uint8_t>(cf);
        c->flags |= flag;
        c->numStats = static_cast<uint8_t>(ns1 + 1);
    }
    maxContext_ = minContext_ = Ctx(fSuccessor);
}

// Halves the frequencies of minContext_ (the found state first), dropping
// the symbols that reach 0.
void Decoder::Rescale() {
    State* stats = Stats(minContext_);
    State* s = foundState_;
    // The found state moves to the front and the others shift up by one, which keeps their order
    // for the sorting below.
    if (s != stats) {
        State tmp = *s;
        do {
            s[0] = s[-1];
        } while (--s != stats);
        *s = tmp;
    }
    unsigned escFreq = minContext_->summFreq - s->freq;
    s->freq += 4;
    // With 1 the halving rounds up and every symbol survives. With 0, at full order in a model
    // that is not frozen, a frequency of 1 becomes 0 and the symbol is dropped.
    const unsigned adder = (orderFall_ != 0 || method_ > kFreeze);
    s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
    unsigned sumFreq = s->freq;

    unsigned i = minContext_->numStats;
    do {
        ++s;
        escFreq -= s->freq;
        s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
        sumFreq += s->freq;
        // The states are kept in falling order, so after the loop any zero frequencies lie
        // together at the end and testing the last state is enough.
        if (s[0].freq > s[-1].freq) {
            State* s1 = s;
            State tmp = *s1;
            do {
                s1[0] = s1[-1];
            } while (--s1 != stats && tmp.freq > s1[-1].freq);
            *s1 = tmp;
        }
    } while (--i);

    if (s->freq == 0) {
        const unsigned numStats = minContext_->numStats;
        do {
            ++i;
        } while ((--s)->freq == 0);
        // Each dropped symbol had a frequency of 1, which goes to the escape share.
        escFreq += i;
        minContext_->numStats = static_cast<uint8_t>(minContext_->numStats - i);
        if (minContext_->numStats == 0) {
            State tmp = *stats;
            // One symbol is left, so the context turns binary with a frequency of about twice its
            // ratio to the escape share, at most 41: 60 against 4 gives 123 / 4 = 30.
            unsigned f = escFreq != 0 ? (2u * tmp.freq + escFreq - 1) / escFreq : kMaxFreq / 3;
            tmp.freq = static_cast<uint8_t>(f > kMaxFreq / 3 ? kMaxFreq / 3 : f);
            InsertNode(stats, UnitsToIndex((numStats + 2) >> 1));
            minContext_->flags = static_cast<uint8_t>((minContext_->flags & 0x10) + 0x08 * (tmp.symbol >= 0x40));
            foundState_ = OneState(minContext_);
            *foundState_ = tmp;
            return;
        }
        const unsigned n0 = (numStats + 2) >> 1;
        const unsigned n1 = (minContext_->numStats + 2u) >> 1;
        if (n0 != n1) minContext_->stats = Ref(ShrinkUnits(stats, n0, n1));
        s = Stats(minContext_);
        unsigned flags = (minContext_->flags & ~0x08u) | 0x08 * (s->symbol >= 0x40);
        for (unsigned k = minContext_->numStats; k > 0; --k) flags |= 0x08 * ((++s)->symbol >= 0x40);
        minContext_->flags = static_cast<uint8_t>(flags);
    }
    minContext_->summFreq = static_cast<uint16_t>(sumFreq + escFreq - (escFreq >> 1));
    minContext_->flags |= 0x04;
    // The found state was moved to the front, and its block may have moved too, so callers must
    // use foundState_ again and not a pointer from before the call.
    foundState_ = Stats(minContext_);
}

inline void Decoder::NextContext() {
    Context* c = Ctx(Successor(foundState_));
    // At full order a successor that is already a context needs no update of the tree. In all
    // other cases UpdateModel sets maxContext_, even when it has to restore the model.
    if (orderFall_ == 0 && reinterpret_cast<uint8_t*>(c) >= unitsStart_) {
        minContext_ = maxContext_ = c;
    } else {
        UpdateModel();
        minContext_ = maxContext_;
    }
}

// The found symbol was not the first of its context.
inline void Decoder::Update1() {
    State* s = foundState_;
    s->freq += 4;
    minContext_->summFreq += 4;
    // The frequency limit is tested only after a swap, because a state that stays in place is no
    // more frequent than the one before it.
    if (s[0].freq > s[-1].freq) {
        SwapStates(&s[0], &s[-1]);
        foundState_ = --s;
        if (s->freq > kMaxFreq) Rescale();
    }
    NextContext();
}

// The found symbol was the first (most probable) of its context.
inline void Decoder::Update1First() {
    // Must be worked out before the frequencies grow. It is 1 when the symbol holds at least half
    // of the sum, as 10 of 20 does, and only then does the run get longer.
    prevSuccess_ = (2u * foundState_->freq >= minContext_->summFreq);
    runLength_ += prevSuccess_;
    minContext_->summFreq += 4;
    if ((foundState_->freq += 4) > kMaxFreq) Rescale();
    NextContext();
}

// The symbol was found after one or more escapes.
inline void Decoder::Update2() {
    minContext_->summFreq += 4;
    if ((foundState_->freq += 4) > kMaxFreq) Rescale();
    runLength_ = initRL_;
    // At least one escape came before, so orderFall_ is above 0 and the shortcut of NextContext
    // cannot apply.
    UpdateModel();
    minContext_ = maxContext_;
}

inline void Decoder::UpdateBin() {
    // Stops at 196, so that freq - 1 is at most 195 and still falls in the last row, 24, of
    // binSumm_.
    foundState_->freq = static_cast<uint8_t>(foundState_->freq + (foundState_->freq < 196));
    prevSuccess_ = 1;
    runLength_++;
    NextContext();
}

// The escape estimate of a context with masked symbols.
See* Decoder::MakeEscFreq(unsigned numMasked, uint32_t* escFreq) {
    const Context* mc = minContext_;
    const unsigned numStats = mc->numStats;
    // With all 256 symbols present, the escape has a fixed weight of 1 and the estimate is not
    // used.
    if (numStats == 0xFF) {
        *escFreq = 1;
        return &dummySee_;
    }
    // The row runs from 0 to 23, as numStats is 1 to 254 here. The column is made of two
    // comparison bits and the flags 0x04, 0x08 and 0x10, so it stays below 32.
    See* see = see_[kTables.quantised[numStats + 2] - 3] + (mc->summFreq > 11 * (numStats + 1)) +
               2 * (2 * numStats < static_cast<unsigned>(Suffix(mc)->numStats) + numMasked) + mc->flags;
    *escFreq = see->Mean();
    return see;
}

int Decoder::DecodeSymbol() {
    uint8_t masked[256];  // 1 for a symbol of a context already escaped from

    if (minContext_->numStats != 0) {
        State* s = Stats(minContext_);
        const uint32_t summ = minContext_->summFreq;
        const uint32_t count = Threshold(summ);
        uint32_t hiCnt = s->freq;
        if (count < hiCnt) {
            Decode(0, s->freq);
            foundState_ = s;
            // Copied before the update, which may move, rescale or free the state.
            const uint8_t symbol = s->symbol;
            Update1First();
            return symbol;
        }
        prevSuccess_ = 0;
        unsigned i = minContext_->numStats;
        do {
            ++s;
            hiCnt += s->freq;
            if (hiCnt > count) {
                Decode(hiCnt - s->freq, s->freq);
                foundState_ = s;
                const uint8_t symbol = s->symbol;
                Update1();
                return symbol;
            }
        } while (--i);
        // Neither a symbol nor the escape covers this count. It is also the way out when Threshold
        // could not split the range.
        if (count >= summ) return -2;
        Decode(hiCnt, summ - hiCnt);
        std::memset(masked, 0, sizeof masked);
        masked[s->symbol] = 1;
        i = minContext_->numStats;
        do {
            masked[(--s)->symbol] = 1;
        } while (--i);
    } else {
        State* one = OneState(minContext_);
        // The column adds up separate bits: 0 to 6 from the suffix, 1 from prevSuccess_, 0x18 from
        // the flags and 0x20 while runLength_ is negative. A binary context never carries flag
        // 0x04, so the sum stays below 64.
        uint16_t* prob = &binSumm_[kTables.quantised[one->freq - 1]]
                                  [kTables.numStatsToBinIndex[Suffix(minContext_)->numStats] + prevSuccess_ +
                                   minContext_->flags + ((runLength_ >> 26) & 0x20)];
        // Stands in for Threshold. Decode leaves range_ at 0x8000 or more, so at least 2 remains
        // and the division is defined.
        range_ >>= 14;
        if (code_ / range_ < *prob) {
            // The range is narrowed with the old probability, which is adapted only afterwards.
            // From 8192 a hit gives 8192 + 128 - 64 = 8256 and a miss 8192 - 64 = 8128.
            Decode(0, *prob);
            *prob = static_cast<uint16_t>(*prob + (1u << kIntBits) - ((*prob + 32u) >> kPeriodBits));
            foundState_ = one;
            const uint8_t symbol = one->symbol;
            UpdateBin();
            return symbol;
        }
        Decode(*prob, kBinScale - *prob);
        *prob = static_cast<uint16_t>(*prob - ((*prob + 32u) >> kPeriodBits));
        initEsc_ = kExpEscape[*prob >> 10];
        std::memset(masked, 0, sizeof masked);
        masked[one->symbol] = 1;
        prevSuccess_ = 0;
    }

    for (;;) {
        State* ps[256];
        // All symbols of this context are masked by now, and a suffix holds them too. A suffix
        // with the same numStats therefore offers nothing new and is passed over without reading
        // any input.
        const unsigned numMasked = minContext_->numStats;
        do {
            orderFall_++;
            // An escape from the root is how the stream marks its end.
            if (minContext_->suffix == 0) return -1;
            minContext_ = Suffix(minContext_);
        } while (minContext_->numStats == numMasked);
        // A suffix holds every symbol of its child.
        if (minContext_->numStats < numMasked) return -2;

        uint32_t hiCnt = 0;
        State* s = Stats(minContext_);
        // The number of symbols still possible: a suffix with numStats 7 after an escape from
        // numStats 3 leaves 4. Finding a different number means that the model does not match the
        // stream.
        const unsigned num = minContext_->numStats - numMasked;
        unsigned n = 0;
        for (unsigned k = 0; n != num && k <= minContext_->numStats; ++k, ++s) {
            if (masked[s->symbol]) continue;
            hiCnt += s->freq;
            ps[n++] = s;
        }
        if (n != num) return -2;

        uint32_t freqSum;
        See* see = MakeEscFreq(numMasked, &freqSum);
        freqSum += hiCnt;
        const uint32_t count = Threshold(freqSum);

        if (count < hiCnt) {
            State** pps = ps;
            hiCnt = 0;
            while ((hiCnt += (*pps)->freq) <= count) ++pps;
            s = *pps;
            Decode(hiCnt - s->freq, s->freq);
            see->Update();
            foundState_ = s;
            const uint8_t symbol = s->symbol;
            Update2();
            return symbol;
        }
        if (count >= freqSum) return -2;
        Decode(hiCnt, freqSum - hiCnt);
        // The whole total goes into the sum, so later escape estimates in this cell rise. The
        // masks set next keep the symbols just ruled out from being counted again in longer
        // suffixes.
        see->summ = static_cast<uint16_t>(see->summ + freqSum);
        for (unsigned k = 0; k < n; ++k) masked[ps[k]->symbol] = 1;
    }
}

}  // namespace

PPMD_PARAMS PPMd_ZipParams(uint16_t word) {
    // Bits 0 to 3 hold order - 1, bits 4 to 11 the memory in MiB less 1, and bits 12 to 15 the
    // method. 0x0315 gives order 6, 50 MiB and method 0.
    return PPMD_PARAMS{(word & 0x0Fu) + 1u, (((word >> 4) & 0xFFu) + 1u) << 20, static_cast<unsigned>(word >> 12)};
}

int PPMd_DecodeRaw(const PPMD_PARAMS& params, uint8_t* arena, size_t arenaSize, uint8_t* out, uint32_t* outLen,
                   const uint8_t* in, size_t inLen) {
    if (params.memory > kPpmdMaxMemory) return kPpmdMemoryTooLarge;
    if (params.memory < kPpmdMinMemory || (params.memory & 3) != 0) return kPpmdMemoryTooSmall;
    if (params.order < 1) return kPpmdOrderTooSmall;
    if (params.order > kPpmdMaxOrder) return kPpmdOrderTooLarge;
    if (params.method > 2) return kPpmdBadMethod;
    if (arena == nullptr || params.memory > arenaSize) return kPpmdNoRoom;

    Decoder decoder(arena, params.memory, params.order, params.method, in, inLen);
    // outLen brings the capacity in and takes the length out. It is written only on success, so
    // after an error the caller still finds the capacity there, though out may already be partly
    // filled.
    const uint32_t capacity = *outLen;
    uint32_t written = 0;
    bool overflow = false, dataError = false;
    for (;;) {
        int sym = decoder.DecodeSymbol();
        // Tested before the symbol is looked at: a result that needed bytes past the end of the
        // input is not kept, not even an end mark.
        if (decoder.InputExhausted()) break;
        if (sym < 0) {
            dataError = sym == -2;
            break;
        }
        // Reached only when one more symbol arrives, so output that fills the buffer exactly and
        // is followed by the end mark still succeeds.
        if (written >= capacity) {
            overflow = true;
            break;
        }
        out[written++] = static_cast<uint8_t>(sym);
    }
    if (overflow) return kPpmdNoRoom;
    if (decoder.InputExhausted() || dataError) return kPpmdInputEnded;
    *outLen = written;
    return kPpmdOk;
}

int PPMd_DecodeBuffer(uint8_t* out, uint32_t* outLen, const uint8_t* in, uint32_t inLen) {
    if (in == nullptr || inLen < 3) return kPpmdShortHeader;
    if ((in[2] >> 4) > 2) return kPpmdBadMethod;
    if (in[0] != 'I') return kPpmdNotVariantI;
    // A size byte of 0 selects the whole arena, any other value that many MiB plus one: 9 gives 10
    // MiB.
    const uint32_t memory = in[1] == 0 ? kPpmdArenaSize : (in[1] + 1u) << 20;
    if (memory > kPpmdArenaSize) return kPpmdNoRoom;

    // The arena is cleared before and after decoding, also when decoding fails, so neither the
    // model nor the text of one buffer remains for the next call.
    std::memset(G_ppmdArena, 0, sizeof G_ppmdArena);
    // The third header byte holds order - 1 in its low half and the method in its high half: 0x25
    // gives order 6 and method 2, freezing.
    const PPMD_PARAMS params{(in[2] & 0x0Fu) + 1u, memory, static_cast<unsigned>(in[2] >> 4)};
    const int result = PPMd_DecodeRaw(params, G_ppmdArena, sizeof G_ppmdArena, out, outLen, in + 3, inLen - 3);
    std::memset(G_ppmdArena, 0, sizeof G_ppmdArena);
    return result;
}

int PPMd_uncompress(uint8_t* out, uint32_t* outLen, const uint8_t* in, uint32_t inLen) {
    return PPMd_DecodeBuffer(out, outLen, in, inLen);
}
