#pragma once

// The FREQ page as a screen reader sees it. The page paints its reading on pictures and its chart by
// hand, and its choices are pictures beside labels; the interfaces made here give them what a screen
// reader needs: the reading and the statistics as text, the chart as a summary, each choice as a radio
// button with its checked state, and no nameless pictures.

class QWidget;

namespace counter {

// Makes the page's interfaces the ones Qt hands out; called once, before the first page is built.
void InstallFreqAccessibility();

// Drops the interfaces that Qt made for `page` and the widgets in it while they were being built, before
// they were what they are now (a label that became a choice's caption), so that the next query makes the
// page's own.
void RenewAccessibleInterfaces(QWidget* page);

// Leaves `picture` out of the page's accessibility tree: what it shows, another element of the tree says.
void LeaveOutOfAccessibilityTree(QWidget* picture);

}  // namespace counter
