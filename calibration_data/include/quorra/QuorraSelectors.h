#pragma once
// The two fixed selector lists of Quorra's interface: the measurement kinds
// that index calibration information, and the four S-parameters.

#include <cstdint>

#include "quorra/QuorraExport.h"

// Measurement kinds, a fixed linked list of the library's own objects:
// Misc 0, Abso 1, Refl 2, Temp 3, Lin 4, SPara 5, then the end marker Unknown
// (-1), whose next is itself. Pass them by address.
class QUORRA_API CMeasurement {
public:
    static const CMeasurement Misc;
    static const CMeasurement Abso;
    static const CMeasurement Refl;
    static const CMeasurement Temp;
    static const CMeasurement Lin;
    static const CMeasurement SPara;
    static const CMeasurement Unknown;
    static const CMeasurement* const first;
    static constexpr std::int32_t numberOfMeas = 6;

    const char* txt() const { return m_name; }
    std::int32_t num() const { return m_number; }
    const CMeasurement* next() const { return m_next; }
    bool hasNext() const { return m_next != this; }

protected:
    constexpr CMeasurement(const char* name, std::int32_t number, const CMeasurement* next)
        : m_name(name), m_number(number), m_next(next) {}
    ~CMeasurement() = default;
    CMeasurement(const CMeasurement&) = delete;
    CMeasurement& operator=(const CMeasurement&) = delete;

private:
    const char* m_name;
    std::int32_t m_number;
    const CMeasurement* m_next;
};

// S-parameter selectors {name, index, next}: S11 0, S12 1, S21 2, S22 3, then
// the end marker (-1), whose next is itself. Every program holds its own copy
// of the list; the library only reads a selector's index.
template <int ListId>
struct SParaTypeList {
    static const SParaTypeList S11;
    static const SParaTypeList S12;
    static const SParaTypeList S21;
    static const SParaTypeList S22;
    static const SParaTypeList Unknown;
    static const SParaTypeList* const first;

    const char* const name;
    const std::int32_t index;
    const SParaTypeList* const next;

    const char* txt() const { return name; }
    std::int32_t idx() const { return index; }
    bool hasNext() const { return next != this; }

private:
    constexpr SParaTypeList(const char* nameText, std::int32_t listIndex, const SParaTypeList* nextEntry)
        : name(nameText), index(listIndex), next(nextEntry) {}
    SParaTypeList(const SParaTypeList&) = delete;
    SParaTypeList& operator=(const SParaTypeList&) = delete;
};

template <int ListId>
const SParaTypeList<ListId> SParaTypeList<ListId>::S11("S11", 0, &SParaTypeList<ListId>::S12);
template <int ListId>
const SParaTypeList<ListId> SParaTypeList<ListId>::S12("S12", 1, &SParaTypeList<ListId>::S21);
template <int ListId>
const SParaTypeList<ListId> SParaTypeList<ListId>::S21("S21", 2, &SParaTypeList<ListId>::S22);
template <int ListId>
const SParaTypeList<ListId> SParaTypeList<ListId>::S22("S22", 3, &SParaTypeList<ListId>::Unknown);
template <int ListId>
const SParaTypeList<ListId> SParaTypeList<ListId>::Unknown("unknown s-parameter", -1,
                                                           &SParaTypeList<ListId>::Unknown);
template <int ListId>
const SParaTypeList<ListId>* const SParaTypeList<ListId>::first = &SParaTypeList<ListId>::S11;

typedef SParaTypeList<1> SParaType;
