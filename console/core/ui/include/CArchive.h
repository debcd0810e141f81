#pragma once
// The direction of a settings pass. Every Serialize takes its values from
// the settings store; the archive only tells whether it loads or stores.

class CArchive {
public:
    enum Mode { kLoad, kStore };
    explicit CArchive(Mode mode) : m_mode(mode) {}
    bool IsStoring() const { return m_mode == kStore; }
    bool IsLoading() const { return m_mode == kLoad; }

private:
    Mode m_mode;
};

// An object whose settings travel through the settings store.
class CSerializable {
public:
    virtual ~CSerializable() = default;
    virtual void Serialize(CArchive& ar) = 0;
};
