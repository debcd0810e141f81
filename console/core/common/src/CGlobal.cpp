/*
 * Holds the last requested cursor and shows it through an optional control; kKeepCursor re-shows
 * the held one.
 */
#include "CGlobal.h"

CGlobal::CGlobal(CCursorControl* control) : m_control(control) {}

CGlobal::~CGlobal() = default;

void CGlobal::SetArrowCursor() {
    m_held = CCursorControl::kArrow;
    if (m_control) m_control->Show(m_held);
}

void CGlobal::SetAppCursor(int resourceId) {
    if (resourceId != kKeepCursor) m_held = resourceId;
    if (m_control && m_held != kNone) m_control->Show(m_held);
}
