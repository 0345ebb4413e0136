#include "framework/window.h"

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() = default;
