<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>Tallowmere</name>
    <message>
        <source>Upgrading... Don't shutdown the power of the camera before it has been searched again !</source>
        <translation>升級中... 在攝像機再次被搜尋到之前請勿關閉攝像機電源 !</translation>
    </message>
    <message>
        <source>No camera found !</source>
        <translation>找不到攝像機 !</translation>
    </message>
    <message>
        <source>OCX Version</source>
        <translation>控件版本</translation>
    </message>
    <message>
        <source>Tallowmere Version</source>
        <translation>Tallowmere 版本</translation>
    </message>
    <message>
        <source>About Tallowmere</source>
        <translation>關於 Tallowmere</translation>
    </message>
    <message>
        <source>Flush Arp Buffer</source>
        <translation>清除 ARP 緩存</translation>
    </message>
    <message>
        <source>Refresh Camera List</source>
        <translation>刷新攝像機列表</translation>
    </message>
    <message>
        <source>Upgrade Firmware</source>
        <translation>升級韌體</translation>
    </message>
    <message>
        <source>Network Configuration</source>
        <translation>網路設定</translation>
    </message>
    <message>
        <source>Basic Properties</source>
        <translation>基本屬性</translation>
    </message>
    <message>
        <source>Anonymous</source>
        <translation>匿名</translation>
    </message>
    <message>
        <source>Web UI doest not exist, dbclick to upgrade !</source>
        <translation>網頁介面不存在, 雙擊以升級 !</translation>
    </message>
    <message>
        <source>Subnet doesn't match, dbclick to change !</source>
        <translation>子網不匹配, 雙擊以修改 !</translation>
    </message>
    <message>
        <source>Thread Error !</source>
        <translation>線程錯誤 !</translation>
    </message>
    <message>
        <source>Socket Error !</source>
        <translation>網路通訊錯誤 !</translation>
    </message>
    <message>
        <source>Tallowmere</source>
        <translation>Tallowmere</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Web UI Version</source>
        <translation>網頁介面版本</translation>
    </message>
    <message>
        <source>System Firmware Version</source>
        <translation>系統韌體版本</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>設備編號</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Upgrade Web UI</source>
        <translation>升級網頁介面</translation>
    </message>
    <message>
        <source>Upgrade System Firmware</source>
        <translation>升級系統韌體</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>User</source>
        <translation>用戶名</translation>
    </message>
    <message>
        <source>Cannot open the file !</source>
        <translation>無法開啟檔案 !</translation>
    </message>
    <message>
        <source>Error file of Web UI !</source>
        <translation>網頁介面檔案錯誤 !</translation>
    </message>
    <message>
        <source>Error file of System Firmware !</source>
        <translation>系統韌體檔案錯誤 !</translation>
    </message>
    <message>
        <source>Unknown echo !</source>
        <translation>未知的回應 !</translation>
    </message>
    <message>
        <source>Refused by the camera !</source>
        <translation>被攝像機拒絕 !</translation>
    </message>
    <message>
        <source>Time out !</source>
        <translation>逾時 !</translation>
    </message>
    <message>
        <source>The camera is busy !</source>
        <translation>攝像機忙碌中 !</translation>
    </message>
    <message>
        <source>Incorrect user or password !</source>
        <translation>用戶名或密碼錯誤 !</translation>
    </message>
    <message>
        <source>Cannot connect the camera !</source>
        <translation>無法連接攝像機 !</translation>
    </message>
    <message>
        <source>Incorrect device ID !</source>
        <translation>設備編號錯誤 !</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Obtain IP from DHCP server</source>
        <translation>從 DHCP 伺服器取得 IP</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子網路遮罩</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>閘道</translation>
    </message>
    <message>
        <source>DNS Server</source>
        <translation>DNS 伺服器</translation>
    </message>
    <message>
        <source>Http Port</source>
        <translation>Http 連接埠</translation>
    </message>
    <message>
        <source>The Http Port setting is illegal !</source>
        <translation>Http 連接埠設定不合法 !</translation>
    </message>
    <message>
        <source>The IP Address setting is illegal !</source>
        <translation>IP 位址設定不合法 !</translation>
    </message>
    <message>
        <source>The Subnet Mask setting is illegal !</source>
        <translation>子網路遮罩設定不合法 !</translation>
    </message>
    <message>
        <source>The DNS Server setting is illegal !</source>
        <translation>DNS 伺服器設定不合法 !</translation>
    </message>
    <message>
        <source>The Gateway setting is illegal !</source>
        <translation>閘道設定不合法 !</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>攝像機</translation>
    </message>
    <message>
        <source>Web Page</source>
        <translation>網頁</translation>
    </message>
    <message>
        <source>Contextual Menu</source>
        <translation>快捷選單</translation>
    </message>
    <message>
        <source>Cannot start %1 to flush the ARP buffer !</source>
        <translation>無法啟動 %1 清除 ARP 緩存 !</translation>
    </message>
    <message>
        <source>Cannot start a web browser for %1 !</source>
        <translation>無法啟動網頁瀏覽器開啟 %1 !</translation>
    </message>
</context>
</TS>
