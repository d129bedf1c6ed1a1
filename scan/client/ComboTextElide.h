#pragma once

#include <QObject>
#include <QString>

class QComboBox;

// A closed combo box whose current text is wider than its text field shows
// the text elided at the right, and the whole text as a tool tip (plain
// text), instead of cutting it off. Boxes whose text fits paint as always.
class ComboTextElide : public QObject
{
    Q_OBJECT

public:
    // Watches box for as long as it lives (the watcher is its child).
    static void install(QComboBox *box);
    // The current text as the box shows it: whole, or elided to its field
    // when the box is watched.
    static QString shownText(const QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ComboTextElide(QComboBox *box);
};
