<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Tallowmere</name>
    <message>
        <source>Upgrading... Don't shutdown the power of the camera before it has been searched again !</source>
        <translation>升级中... 在摄像机再次被搜索到之前请勿关闭摄像机电源 !</translation>
    </message>
    <message>
        <source>No camera found !</source>
        <translation>找不到摄像机 !</translation>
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
        <translation>关于 Tallowmere</translation>
    </message>
    <message>
        <source>Flush Arp Buffer</source>
        <translation>清除 ARP 缓存</translation>
    </message>
    <message>
        <source>Refresh Camera List</source>
        <translation>刷新摄像机列表</translation>
    </message>
    <message>
        <source>Upgrade Firmware</source>
        <translation>升级固件</translation>
    </message>
    <message>
        <source>Network Configuration</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Basic Properties</source>
        <translation>基本属性</translation>
    </message>
    <message>
        <source>Anonymous</source>
        <translation>匿名</translation>
    </message>
    <message>
        <source>Web UI doest not exist, dbclick to upgrade !</source>
        <translation>网页界面不存在, 双击以升级 !</translation>
    </message>
    <message>
        <source>Subnet doesn't match, dbclick to change !</source>
        <translation>子网不匹配, 双击以修改 !</translation>
    </message>
    <message>
        <source>Thread Error !</source>
        <translation>线程错误 !</translation>
    </message>
    <message>
        <source>Socket Error !</source>
        <translation>网络通讯错误 !</translation>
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
        <translation>自动</translation>
    </message>
    <message>
        <source>Web UI Version</source>
        <translation>网页界面版本</translation>
    </message>
    <message>
        <source>System Firmware Version</source>
        <translation>系统固件版本</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备编号</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Upgrade Web UI</source>
        <translation>升级网页界面</translation>
    </message>
    <message>
        <source>Upgrade System Firmware</source>
        <translation>升级系统固件</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>User</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Cannot open the file !</source>
        <translation>无法打开文件 !</translation>
    </message>
    <message>
        <source>Error file of Web UI !</source>
        <translation>网页界面文件错误 !</translation>
    </message>
    <message>
        <source>Error file of System Firmware !</source>
        <translation>系统固件文件错误 !</translation>
    </message>
    <message>
        <source>Unknown echo !</source>
        <translation>未知的回应 !</translation>
    </message>
    <message>
        <source>Refused by the camera !</source>
        <translation>被摄像机拒绝 !</translation>
    </message>
    <message>
        <source>Time out !</source>
        <translation>超时 !</translation>
    </message>
    <message>
        <source>The camera is busy !</source>
        <translation>摄像机忙 !</translation>
    </message>
    <message>
        <source>Incorrect user or password !</source>
        <translation>用户名或密码错误 !</translation>
    </message>
    <message>
        <source>Cannot connect the camera !</source>
        <translation>无法连接摄像机 !</translation>
    </message>
    <message>
        <source>Incorrect device ID !</source>
        <translation>设备编号错误 !</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Obtain IP from DHCP server</source>
        <translation>从 DHCP 服务器获取 IP</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>DNS Server</source>
        <translation>DNS 服务器</translation>
    </message>
    <message>
        <source>Http Port</source>
        <translation>Http 端口</translation>
    </message>
    <message>
        <source>The Http Port setting is illegal !</source>
        <translation>Http 端口设置不合法 !</translation>
    </message>
    <message>
        <source>The IP Address setting is illegal !</source>
        <translation>IP 地址设置不合法 !</translation>
    </message>
    <message>
        <source>The Subnet Mask setting is illegal !</source>
        <translation>子网掩码设置不合法 !</translation>
    </message>
    <message>
        <source>The DNS Server setting is illegal !</source>
        <translation>DNS 服务器设置不合法 !</translation>
    </message>
    <message>
        <source>The Gateway setting is illegal !</source>
        <translation>网关设置不合法 !</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>摄像机</translation>
    </message>
    <message>
        <source>Web Page</source>
        <translation>网页</translation>
    </message>
    <message>
        <source>Contextual Menu</source>
        <translation>快捷菜单</translation>
    </message>
    <message>
        <source>Cannot start %1 to flush the ARP buffer !</source>
        <translation>无法启动 %1 清除 ARP 缓存 !</translation>
    </message>
    <message>
        <source>Cannot start a web browser for %1 !</source>
        <translation>无法启动网页浏览器打开 %1 !</translation>
    </message>
</context>
</TS>
