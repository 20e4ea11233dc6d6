//#DWR-INSERT
//#DWR-REPLY
var s0=[],s1={};s0[0]=s1;
s1.blogId=123456;s1.blogName="lanshan";s1.time=1400000070000;s1.title="\u4e19";s1.permalink="a_3";s1.noticeLinkTitle="";s1.tag="";
dwr.engine._remoteHandleCallback('1','0',s0);
