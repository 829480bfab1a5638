/*
 * Keeps the controller by reference, so it must outlive the page.
 */
#include "app/TabPage.h"

TabPage::TabPage(BoardController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{ }
