// Metafile DCs: the records the GDI's drawing calls write when they are made on a DC from CreateMetaFileA.
#pragma once

#include "platform/WinGdi.h"

// True for a DC made by CreateMetaFileA and not yet closed. The GDI's public calls hand such a DC to the
// matching call below instead of drawing.
bool IsMetaFileDC(HDC hdc);

namespace KMetaDc {

int SetMapMode(HDC hdc, int mode);
BOOL SetWindowOrgEx(HDC hdc, int x, int y);
BOOL SetWindowExtEx(HDC hdc, int x, int y);
BOOL SetViewportOrgEx(HDC hdc, int x, int y);
BOOL SetViewportExtEx(HDC hdc, int x, int y);
int SetBkMode(HDC hdc, int mode);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);
UINT SetTextAlign(HDC hdc, UINT align);
int SetTextCharacterExtra(HDC hdc, int extra);
int SetPolyFillMode(HDC hdc, int mode);
int SetROP2(HDC hdc, int rop2);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// Pens, brushes and fonts enter the metafile's object table the first time they are selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Called by DeleteObject for every object: each metafile DC holding it writes its deletion.
void ObjectDeleted(HGDIOBJ object);
BOOL MoveToEx(HDC hdc, int x, int y);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);

} // namespace KMetaDc
