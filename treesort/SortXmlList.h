// Reading and writing a list of "sort.xml" entries: one entry per child element, each its own
// object. A failing entry ends the reading or writing with a log line naming the caller and step.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

#include <list>

#include "frame/KrToolsDll.h"

class CSortXmlList {
public:
    // Every child element of node becomes an Item, appended to items.
    template <class Item>
    static HRESULT Load(CXmlNode& node, std::list<Item*>& items, const wchar_t* pszCaller,
                        const wchar_t* pszStep) {
        CXmlNodeList children = node.GetChilds();
        for (LONG i = 0; i < children.GetLength(); ++i) {
            CXmlNode child = children.GetNode(i);
            Item* pItem = new Item;
            HRESULT hr = pItem->Load(child);
            if (FAILED(hr)) {
                delete pItem;
                g_log.Print(1, L"---- %s failed at %s<0x%x>\n", pszCaller, pszStep, hr);
                return hr;
            }
            items.push_back(pItem);
        }
        return S_OK;
    }

    template <class Item>
    static HRESULT Save(CXmlWriter& writer, const std::list<Item*>& items, const wchar_t* pszCaller,
                        const wchar_t* pszStep) {
        for (Item* pItem : items) {
            HRESULT hr = pItem->Save(writer);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- %s failed at %s<0x%x>\n", pszCaller, pszStep, hr);
                return hr;
            }
        }
        return S_OK;
    }
};
