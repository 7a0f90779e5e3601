#pragma once

#include <QMatrix>
#include <QObject>

#include <vector>

namespace Zarvel::PDF {

// The values of PageObject::State. They live in their own scope because PageObject's signal
// Removed() would clash with an enumerator of the class: write PageObject::State::Removed.
struct PageObjectState {
    enum Value : int { Applied = 0, New = 1, Changed = 2, Removed = 3 };
};

// An editable object on a page: its placement maps the unit square onto the page (PDF points)
// and its state history says whether it is new, changed, written into the PDF or removed.
class PageObject : public QObject {
    Q_OBJECT
public:
    enum Type : int { None = 0, Image = 1, TextSelection = 2, Text = 3, SearchResults = 5, Highlight = 6 };
    Q_ENUM(Type)
    using State = PageObjectState::Value;

    PageObject(const QMatrix& transform, State initialState, QObject* parent = nullptr);

    int GetIndex() const { return index; }
    // Set by the page holder that takes the object.
    void SetIndex(int value) { index = value; }
    State GetState() const { return static_cast<State>(stateHistory.back()); }

    virtual Type GetType() const { return None; }
    // Whether the object must be written into the PDF.
    virtual bool IsModified() const = 0;
    // Records that the object has been written into the PDF.
    virtual void ApplyToPage();
    // Edits, in page coordinates; they emit nothing and append no state.
    virtual void Translate(double dx, double dy);
    // About the unit-square corner 0 (0, 0), 1 (1, 0), 2 (0, 1) or 3 (1, 1).
    virtual void Scale(double sx, double sy, int corner);
    // Degrees about the centre, counter-clockwise as the page is seen.
    virtual void Rotate(double angle);
    // Replaces the placement and drops the edits.
    virtual void SetTransform(const QMatrix& matrix);

    // The placement followed by the edits.
    QMatrix MapByPageMatrix() const { return transform * editTransform; }
    void Remove();

signals:
    void objectChanged();
    void Saved();
    void Removed();

protected:
    void AppendState(State state) { stateHistory.push_back(state); }

private:
    int index = -1;
    QMatrix transform;
    QMatrix editTransform;
    std::vector<int> stateHistory;
};

}  // namespace Zarvel::PDF
